#pragma once

#include "playback/YouTubePlaybackController.h"

#include <QtQml/qqml.h>

// YouTubePlaybackController as QML sees it: created by the application only.
struct YouTubePlaybackControllerForeign
{
    Q_GADGET
    QML_FOREIGN(YouTubePlaybackController)
    QML_NAMED_ELEMENT(YouTubePlaybackController)
    QML_UNCREATABLE("Created by the application")
};
