#pragma once

#include "catalog/Track.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The player's queue arithmetic as plain functions of the queue, the current song, the shuffle and repeat
// settings and a random source: which entry is current, where next() and previous() go, which song the
// prefetch resolves ahead and what the end of a song leads to. No state, no engine.
class PlaybackQueue
{
public:
    // A number drawn uniformly from 0 to bound - 1.
    using Random = std::function<quint32(quint32 bound)>;

    // What the end of a song leads to.
    enum class EndAction { RepeatSong, Next };

    // The repeat mode that plays the same song again; 0 and 1 both go on to the next song.
    static constexpr int repeatOne = 2;

    // The index of the first entry equal to `track` (every field); none without a track or when the queue
    // does not hold it.
    static std::optional<qsizetype> position(const QList<Track> &queue, const std::optional<Track> &track);

    // The index a step (+1 next, -1 previous) leads to, wrapping at both ends; with shuffle on and at least
    // two songs, one other index drawn at random whatever the direction (there is no stored order). None
    // when the current song is not in the queue.
    static std::optional<qsizetype> move(const QList<Track> &queue, const std::optional<Track> &track, int step,
                                         bool shuffle, const Random &random);

    // The video identifier of the song after the current one (in queue order, also under shuffle), when it
    // resolves its stream and is a video other than the current song's; none otherwise, or for a queue of one.
    static std::optional<QString> prefetchVideo(const QList<Track> &queue, const std::optional<Track> &track);

    static EndAction endOfItem(int repeatMode);

    // Whether the identifier names a catalog video: 11 characters.
    static bool isCatalogVideo(const std::optional<QString> &cloudID);

    // Whether the song's audio is resolved as a catalog video stream: a catalog video without a readable
    // file of its own. A downloaded song keeps its identifier, and plays from its file while that is there.
    static bool resolvesStream(const Track &track);
};
