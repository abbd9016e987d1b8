/*
 * Keeps resolved audio streams by video identifier, each with a deadline taken from its address,
 * all under one mutex. store works out the deadline through streamCacheExpiration and skips
 * streams that would soon lapse, while value hands back only entries still within their deadline.
 */
#include "playback/AudioStreamCache.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QUrlQuery>

double streamCacheExpiration(const QUrl &url, double now)
{
    if (url.isValid() && url.hasQuery()) {
        const QUrlQuery query(url);
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (name != QLatin1String("expire"))
                continue;
            // Only the first "expire" counts, whatever it holds.
            if (const std::optional<double> expire = parseStreamNumber(value))
                return *expire - 300;
            // A first "expire" that is not a finite number ends the search, and the fallback below
            // applies.
            break;
        }
    }
    // Example: at now = 1000, an address with no usable "expire" gets 2200, and one with
    // expire=5000 gets 4700.
    return now + 1200;
}

double AudioStreamCache::systemClock()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// An empty clock falls back to systemClock, so m_clock can always be called.
AudioStreamCache::AudioStreamCache(WallClock clock)
    : m_clock(clock ? std::move(clock) : WallClock(&systemClock))
{
}

std::optional<ResolvedAudioStream> AudioStreamCache::value(const QString &videoID)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(videoID);
    // Expiry is strict: an entry whose deadline equals now counts as gone.
    if (it != m_entries.constEnd() && it->validUntil > m_clock())
        return it->stream;
    m_entries.remove(videoID);
    return std::nullopt;
}

void AudioStreamCache::store(const ResolvedAudioStream &stream, const QString &videoID)
{
    QMutexLocker lock(&m_mutex);
    const double now = m_clock();
    const double validUntil = streamCacheExpiration(stream.url, now);
    // The negated test also rejects a NaN deadline. Example: expire = now + 320 gives now + 20,
    // which is not stored.
    if (!(validUntil > now + 30))
        return;
    // The table is bounded; which entry goes is the hash table's order, not age or use.
    if (m_entries.size() >= capacity)
        m_entries.erase(m_entries.begin());
    m_entries.insert(videoID, Entry{stream, validUntil});
}

void AudioStreamCache::remove(const QString &videoID)
{
    QMutexLocker lock(&m_mutex);
    m_entries.remove(videoID);
}
