#pragma once

#include "library/FennPlaylist.h"

#include <QtQml/qqml.h>

// FennPlaylist as QML sees it: a value read from the stores.
struct FennPlaylistForeign
{
    Q_GADGET
    QML_FOREIGN(FennPlaylist)
    QML_VALUE_TYPE(fennPlaylist)
};
