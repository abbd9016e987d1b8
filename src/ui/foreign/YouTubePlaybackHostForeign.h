#pragma once

#include "ui/YouTubePlaybackHost.h"

#include <QtQml/qqml.h>

// The hidden web player's place in the window, as the root view builds it.
struct YouTubePlaybackHostForeign
{
    Q_GADGET
    QML_FOREIGN(YouTubePlaybackHost)
    QML_NAMED_ELEMENT(YouTubePlaybackHost)
};
