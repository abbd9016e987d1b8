#pragma once

#include "library/PlaylistListModel.h"

#include <QtQml/qqml.h>

// PlaylistListModel as QML sees it: created by the application only.
struct PlaylistListModelForeign
{
    Q_GADGET
    QML_FOREIGN(PlaylistListModel)
    QML_NAMED_ELEMENT(PlaylistListModel)
    QML_UNCREATABLE("Created by the application")
};
