/*
 * Implements the queue arithmetic as stateless functions: move() and prefetchVideo() both locate
 * the current song through position(), and prefetchVideo() keeps the following entry only when
 * resolvesStream(), built on isCatalogVideo(), says it needs a stream.
 */
#include "playback/PlaybackQueue.h"

#include "catalog/VideoID.h"

#include <QFileInfo>

#include <algorithm>

std::optional<qsizetype> PlaybackQueue::position(const QList<Track> &queue, const std::optional<Track> &track)
{
    if (!track)
        return std::nullopt;
    const qsizetype index = queue.indexOf(*track);
    if (index < 0)
        return std::nullopt;
    return index;
}

std::optional<qsizetype> PlaybackQueue::move(const QList<Track> &queue, const std::optional<Track> &track, int step,
                                             bool shuffle, const Random &random)
{
    const std::optional<qsizetype> current = position(queue, track);
    if (!current)
        return std::nullopt;
    const qsizetype count = queue.size();
    if (shuffle && count >= 2) {
        // One of the other songs, each as likely; a source that answers out of range counts as its top.
        const qsizetype drawn = std::min<qsizetype>(random(quint32(count - 1)), count - 2);
        // Skips over the current index: with 5 songs and current index 2, draws 0 to 3 map to 0,
        // 1, 3 and 4, so the current song is never chosen.
        return drawn < *current ? drawn : drawn + 1;
    }
    // Adding count before the second modulo keeps a backward step non-negative: step -1 at index 0
    // of 4 gives (-1 % 4 + 4) % 4 = 3.
    return ((*current + step) % count + count) % count;
}

std::optional<QString> PlaybackQueue::prefetchVideo(const QList<Track> &queue, const std::optional<Track> &track)
{
    const std::optional<qsizetype> current = position(queue, track);
    if (!current || queue.size() < 2)
        return std::nullopt;
    const Track &following = queue.at((*current + 1) % queue.size());
    // An entry with the current song's identifier gives nothing, and so does one that plays from
    // its own file.
    if (!resolvesStream(following) || following.cloudID == track->cloudID)
        return std::nullopt;
    return *following.cloudID;
}

PlaybackQueue::EndAction PlaybackQueue::endOfItem(int repeatMode)
{
    return repeatMode == repeatOne ? EndAction::RepeatSong : EndAction::Next;
}

bool PlaybackQueue::isCatalogVideo(const std::optional<QString> &cloudID)
{
    return cloudID && cloudID->size() == VideoID::length;
}

bool PlaybackQueue::resolvesStream(const Track &track)
{
    if (!isCatalogVideo(track.cloudID))
        return false;
    if (!track.url.isLocalFile())
        return true;
    const QFileInfo file(track.url.toLocalFile());
    // A local address whose file is missing or unreadable falls back to the stream.
    return !file.isFile() || !file.isReadable();
}
