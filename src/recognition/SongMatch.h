#pragma once

#include "recognition/MatchedSong.h"

#include <QMetaType>

#include <optional>

// A recognition: the service knew the audio, and possibly which song it is.
struct SongMatch
{
    std::optional<MatchedSong> mediaItem;

    friend bool operator==(const SongMatch &, const SongMatch &) = default;
};

Q_DECLARE_METATYPE(SongMatch)
