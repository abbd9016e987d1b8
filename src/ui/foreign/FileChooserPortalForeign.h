#pragma once

#include "platform/FileChooserPortal.h"

#include <QtQml/qqml.h>

// FileChooserPortal as QML sees it: created by the application only, handed to the view-models.
struct FileChooserPortalForeign
{
    Q_GADGET
    QML_FOREIGN(FileChooserPortal)
    QML_NAMED_ELEMENT(FileChooserPortal)
    QML_UNCREATABLE("Created by the application")
};
