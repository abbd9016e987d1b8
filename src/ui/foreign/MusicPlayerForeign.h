#pragma once

#include "playback/MusicPlayer.h"

#include <QtQml/qqml.h>

// MusicPlayer as QML sees it: created by the application only.
struct MusicPlayerForeign
{
    Q_GADGET
    QML_FOREIGN(MusicPlayer)
    QML_NAMED_ELEMENT(MusicPlayer)
    QML_UNCREATABLE("Created by the application")
};
