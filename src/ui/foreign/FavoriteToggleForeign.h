#pragma once

#include "session/FavoriteToggle.h"

#include <QtQml/qqml.h>

// FavoriteToggle as QML sees it: created by the application only.
struct FavoriteToggleForeign
{
    Q_GADGET
    QML_FOREIGN(FavoriteToggle)
    QML_NAMED_ELEMENT(FavoriteToggle)
    QML_UNCREATABLE("Created by the application")
};
