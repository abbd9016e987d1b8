#pragma once

#include "session/AccountOverlay.h"

#include <QtQml/qqml.h>

// AccountOverlay as QML sees it: the application's, read for its kind.
struct AccountOverlayForeign
{
    Q_GADGET
    QML_FOREIGN(AccountOverlay)
    QML_NAMED_ELEMENT(AccountOverlay)
    QML_UNCREATABLE("Created by the application")
};
