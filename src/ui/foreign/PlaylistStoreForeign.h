#pragma once

#include "library/PlaylistStore.h"

#include <QtQml/qqml.h>

// PlaylistStore as QML sees it: created by the application only.
struct PlaylistStoreForeign
{
    Q_GADGET
    QML_FOREIGN(PlaylistStore)
    QML_NAMED_ELEMENT(PlaylistStore)
    QML_UNCREATABLE("Created by the application")
};
