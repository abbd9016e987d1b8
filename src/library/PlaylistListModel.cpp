#include "library/PlaylistListModel.h"

#include "catalog/TrackListModel.h"

#include <QSet>

PlaylistListModel::PlaylistListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void PlaylistListModel::setPlaylists(const QList<FennPlaylist> &playlists)
{
    // The song lists first, so that a row that appears already carries its songs.
    QSet<QUuid> present;
    for (const FennPlaylist &playlist : playlists) {
        present.insert(playlist.id);
        TrackListModel *&tracks = m_tracks[playlist.id];
        if (!tracks)
            tracks = new TrackListModel(this);
        tracks->setTracks(playlist.tracks);
    }
    assignKeyed(m_playlists, playlists, [](const FennPlaylist &playlist) { return playlist.id; });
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

int PlaylistListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_playlists.size());
}

QVariant PlaylistListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FennPlaylist &playlist = m_playlists.at(index.row());
    switch (role) {
    case PlaylistRole:
        return QVariant::fromValue(playlist);
    case IdRole:
        return playlist.id;
    case Qt::DisplayRole:
    case NameRole:
        return playlist.name;
    case TrackCountRole:
        return playlist.trackCount();
    case CreatedAtRole:
        return playlist.createdAtDateTime();
    case TracksRole:
        return QVariant::fromValue(tracksOf(playlist.id));
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistListModel::roleNames() const
{
    return {
        {PlaylistRole, "playlist"},
        {IdRole, "id"},
        {NameRole, "name"},
        {TrackCountRole, "trackCount"},
        {CreatedAtRole, "createdAt"},
        {TracksRole, "tracks"},
    };
}
