#pragma once

#include "updater/MacUpdateStore.h"

#include <QtQml/qqml.h>

// MacUpdateStore as QML sees it: created by the application only.
struct MacUpdateStoreForeign
{
    Q_GADGET
    QML_FOREIGN(MacUpdateStore)
    QML_NAMED_ELEMENT(MacUpdateStore)
    QML_UNCREATABLE("Created by the application")
};
