/*
 * Holds the playlists in memory, mirrors them into a PlaylistListModel and saves them through a
 * PerUserRecord. Whole-list changes go through setPlaylists(), which skips an equal list. Edits to
 * one playlist's songs go through find() and then publish(). Each call that changes the list
 * follows with persist().
 */
#include "library/PlaylistStore.h"

#include "library/HistoryStore.h"
#include "catalog/TrackListModel.h"

#include <algorithm>

const QString PlaylistStore::recordPrefix = QStringLiteral("zeduzizuz.playlists.");

PlaylistStore::PlaylistStore(RecordFolder &records, QObject *parent)
    : QObject(parent)
    , m_record(records, recordPrefix,
               [](const QJsonArray &array) { return FennPlaylist::listFromJson(array).has_value(); })
    , m_playlistModel(new PlaylistListModel(this))
{
}

void PlaylistStore::activate(const std::optional<QUuid> &userID)
{
    if (m_record.activate(userID, m_playlists.isEmpty()))
        restore();
}

TrackListModel *PlaylistStore::tracksOf(const QUuid &playlistID) const
{
    return m_playlistModel->tracksOf(playlistID);
}

void PlaylistStore::createPlaylist(const QString &name)
{
    create(name);
}

std::optional<QUuid> PlaylistStore::create(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    FennPlaylist playlist{QUuid::createUuid(), trimmed, {}, FennPlaylist::now()};
    const QUuid id = playlist.id;
    QList<FennPlaylist> playlists = m_playlists;
    playlists.prepend(std::move(playlist));
    setPlaylists(std::move(playlists));
    persist();
    return id;
}

void PlaylistStore::deletePlaylist(const QUuid &playlistID)
{
    QList<FennPlaylist> playlists = m_playlists;
    // Removes every playlist with that id; an unknown id leaves the list equal, so setPlaylists()
    // announces nothing, though persist() still saves.
    playlists.removeIf([&playlistID](const FennPlaylist &playlist) { return playlist.id == playlistID; });
    setPlaylists(std::move(playlists));
    persist();
}

void PlaylistStore::add(const Track &track, const QUuid &playlistID)
{
    FennPlaylist *playlist = find(playlistID);
    if (!playlist)
        return;
    const auto &tracks = playlist->tracks;
    // The history's same-song rule, not the track id, decides: a song with another id but the same
    // cloudID, or the same url, is refused.
    if (std::any_of(tracks.begin(), tracks.end(),
                    [&track](const Track &entry) { return HistoryStore::isSameSong(entry, track); }))
        return;
    playlist->tracks.append(track);
    publish();
    persist();
}

void PlaylistStore::remove(const Track &track, const QUuid &playlistID)
{
    FennPlaylist *playlist = find(playlistID);
    if (!playlist)
        return;
    // Matched by entry id, unlike add(); publish() runs only when something was removed, but the
    // list is saved either way.
    if (playlist->tracks.removeIf([&track](const Track &entry) { return entry.id == track.id; }) > 0)
        publish();
    persist();
}

void PlaylistStore::replaceAll(const QList<FennPlaylist> &playlists)
{
    setPlaylists(playlists);
    persist();
}

FennPlaylist *PlaylistStore::find(const QUuid &playlistID)
{
    // The pointer points into m_playlists and is used at once by the caller, before the list is
    // replaced.
    for (FennPlaylist &playlist : m_playlists) {
        if (playlist.id == playlistID)
            return &playlist;
    }
    return nullptr;
}

void PlaylistStore::setPlaylists(QList<FennPlaylist> playlists)
{
    if (playlists == m_playlists)
        return;
    m_playlists = std::move(playlists);
    publish();
}

void PlaylistStore::publish()
{
    m_playlistModel->setPlaylists(m_playlists);
    emit playlistsChanged();
}

void PlaylistStore::restore()
{
    const auto array = m_record.load();
    setPlaylists(array ? FennPlaylist::listFromJson(*array).value_or(QList<FennPlaylist>())
                       : QList<FennPlaylist>());
}

void PlaylistStore::persist()
{
    // A playlist without a JSON form leaves the saved record as it was; the change stays in memory.
    if (const auto array = FennPlaylist::listToJson(m_playlists))
        m_record.save(*array);
}
