#pragma once

#include "account/CloudSyncStore.h"

#include <QtQml/qqml.h>

// CloudSyncStore as QML sees it: created by the application only.
struct CloudSyncStoreForeign
{
    Q_GADGET
    QML_FOREIGN(CloudSyncStore)
    QML_NAMED_ELEMENT(CloudSyncStore)
    QML_UNCREATABLE("Created by the application")
};
