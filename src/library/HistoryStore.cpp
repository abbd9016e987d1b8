/*
 * Keeps the played songs in memory, mirrors them into a TrackListModel for views and writes them
 * through a PerUserRecord after each change. activate() reloads from the record only when the
 * record reports a new owner or the list is empty.
 */
#include "library/HistoryStore.h"

const QString HistoryStore::recordPrefix = QStringLiteral("zeduzizuz.history.");

bool HistoryStore::isSameSong(const Track &entry, const Track &track)
{
    if (track.cloudID)
        return entry.cloudID == track.cloudID;
    return entry.url == track.url;
}

HistoryStore::HistoryStore(RecordFolder &records, QObject *parent)
    : QObject(parent)
    , m_record(records, recordPrefix, [](const QJsonArray &array) { return Track::listFromJson(array).has_value(); })
    , m_trackModel(new TrackListModel(this))
{
}

void HistoryStore::activate(const std::optional<QUuid> &userID)
{
    if (m_record.activate(userID, m_tracks.isEmpty()))
        restore();
}

void HistoryStore::record(const Track &track)
{
    QList<Track> tracks = m_tracks;
    // The earlier entry for the same song is dropped before the prepend, so a replayed song moves
    // to the front instead of showing twice: playing B over [A, B, C] gives [B, A, C].
    tracks.removeIf([&track](const Track &entry) { return isSameSong(entry, track); });
    tracks.prepend(track);
    if (tracks.size() > maximumCount)
        tracks.resize(maximumCount);
    setTracks(std::move(tracks));
    persist();
}

void HistoryStore::clear()
{
    setTracks({});
    m_record.remove();
}

void HistoryStore::setTracks(QList<Track> tracks)
{
    if (tracks == m_tracks)
        return;
    m_tracks = std::move(tracks);
    m_trackModel->setTracks(m_tracks);
    emit tracksChanged();
}

void HistoryStore::restore()
{
    const auto array = m_record.load();
    setTracks(array ? Track::listFromJson(*array).value_or(QList<Track>()) : QList<Track>());
}

void HistoryStore::persist()
{
    m_record.save(Track::listToJson(m_tracks));
}
