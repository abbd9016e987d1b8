#pragma once

#include "updater/UpdateStore.h"

#include <QtQml/qqml.h>

// UpdateStore as QML sees it: created by the application only.
struct UpdateStoreForeign
{
    Q_GADGET
    QML_FOREIGN(UpdateStore)
    QML_NAMED_ELEMENT(UpdateStore)
    QML_UNCREATABLE("Created by the application")
};
