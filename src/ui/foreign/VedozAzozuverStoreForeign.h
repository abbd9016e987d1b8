#pragma once

#include "together/VedozAzozuverStore.h"

#include <QtQml/qqml.h>

// VedozAzozuverStore as QML sees it: created by the application only.
struct VedozAzozuverStoreForeign
{
    Q_GADGET
    QML_FOREIGN(VedozAzozuverStore)
    QML_NAMED_ELEMENT(VedozAzozuverStore)
    QML_UNCREATABLE("Created by the application")
};
