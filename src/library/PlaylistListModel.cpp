/*
 * Builds the keyed row model for playlists, each role read from a FennPlaylist by its own small
 * function. It also keeps a hash of per-playlist TrackListModels, which setPlaylists() creates,
 * refills and retires to match the incoming list.
 */
#include "library/PlaylistListModel.h"

#include "catalog/TrackListModel.h"

#include <QSet>

PlaylistListModel::PlaylistListModel(QObject *parent)
    : KeyedListModel(
          {
              {PlaylistRole, "playlist", [](const FennPlaylist &playlist) { return QVariant::fromValue(playlist); }},
              {IdRole, "id", [](const FennPlaylist &playlist) { return QVariant(playlist.id); }},
              {NameRole, "name", [](const FennPlaylist &playlist) { return QVariant(playlist.name); }},
              {TrackCountRole, "trackCount",
               [](const FennPlaylist &playlist) { return QVariant(playlist.trackCount()); }},
              {CreatedAtRole, "createdAt",
               [](const FennPlaylist &playlist) { return QVariant(playlist.createdAtDateTime()); }},
              // The song models are this model's own.
              {TracksRole, "tracks",
               [this](const FennPlaylist &playlist) { return QVariant::fromValue(tracksOf(playlist.id)); }},
          },
          NameRole, parent)
{
}

void PlaylistListModel::setPlaylists(const QList<FennPlaylist> &playlists)
{
    // The song lists first, so that a row that appears already carries its songs.
    QSet<QUuid> present;
    for (const FennPlaylist &playlist : playlists) {
        present.insert(playlist.id);
        // The reference into the hash inserts a null entry for a new id, which the next line
        // fills; an existing model is reused, so views bound to it keep their state.
        TrackListModel *&tracks = m_tracks[playlist.id];
        if (!tracks)
            tracks = new TrackListModel(this);
        tracks->setTracks(playlist.tracks);
    }
    assign(playlists, [](const FennPlaylist &playlist) { return playlist.id; });
    // Runs after assign(), so a model whose id is absent from the new list leaves the hash only
    // once its row is gone.
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // A view may still hold it until its row is gone.
        it.value()->deleteLater();
        it = m_tracks.erase(it);
    }
}

TrackListModel *PlaylistListModel::tracksOf(const QUuid &playlistID) const
{
    return m_tracks.value(playlistID);
}
