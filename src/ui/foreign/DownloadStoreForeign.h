#pragma once

#include "library/DownloadStore.h"

#include <QtQml/qqml.h>

// DownloadStore as QML sees it: created by the application only.
struct DownloadStoreForeign
{
    Q_GADGET
    QML_FOREIGN(DownloadStore)
    QML_NAMED_ELEMENT(DownloadStore)
    QML_UNCREATABLE("Created by the application")
};
