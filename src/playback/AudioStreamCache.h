#pragma once

#include "playback/ResolvedAudioStream.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The moment (seconds since 1970-01-01 UTC) until which a stream address is taken to be usable: 300 s
// before its first "expire" query value when that is a finite number, otherwise now + 1200 s.
double streamCacheExpiration(const QUrl &url, double now);

// The streams already resolved, by video identifier, kept while their addresses stay usable so that a
// replay or the prefetched next song starts without another yt-dlp run. Nothing is persisted. Safe to use
// from any thread.
class AudioStreamCache
{
public:
    // The current moment in seconds since 1970-01-01 UTC.
    using WallClock = std::function<double()>;

    static constexpr int capacity = 30;

    static double systemClock();

    explicit AudioStreamCache(WallClock clock = systemClock);

    // The cached stream while its entry is still valid; otherwise nothing, and the entry is dropped.
    std::optional<ResolvedAudioStream> value(const QString &videoID);
    // Keeps the stream when it stays valid for more than 30 s; a full table first loses one entry.
    void store(const ResolvedAudioStream &stream, const QString &videoID);
    void remove(const QString &videoID);

private:
    struct Entry
    {
        ResolvedAudioStream stream;
        double validUntil = 0;
    };

    WallClock m_clock;
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};
