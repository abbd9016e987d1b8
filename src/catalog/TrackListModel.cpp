#include "catalog/TrackListModel.h"

TrackListModel::TrackListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void TrackListModel::setTracks(const QList<Track> &tracks)
{
    assignKeyed(m_tracks, tracks, [](const Track &track) { return track.id; });
}

Track TrackListModel::at(int row) const
{
    return row >= 0 && row < m_tracks.size() ? m_tracks.at(row) : Track();
}

int TrackListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Track &track = m_tracks.at(index.row());
    switch (role) {
    case TrackRole:
        return QVariant::fromValue(track);
    case IdRole:
        return track.id;
    case UrlRole:
        return track.url;
    case Qt::DisplayRole:
    case TitleRole:
        return track.title;
    case ArtistRole:
        return track.artist;
    case AlbumRole:
        return track.album;
    case ArtworkURLRole:
        return track.artworkURLOrEmpty();
    case HasArtworkURLRole:
        return track.hasArtworkURL();
    case IsPreviewRole:
        return track.isPreview;
    case CloudIDRole:
        return track.cloudIDOrEmpty();
    case HasCloudIDRole:
        return track.hasCloudID();
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackListModel::roleNames() const
{
    return {
        {TrackRole, "track"},
        {IdRole, "id"},
        {UrlRole, "url"},
        {TitleRole, "title"},
        {ArtistRole, "artist"},
        {AlbumRole, "album"},
        {ArtworkURLRole, "artworkURL"},
        {HasArtworkURLRole, "hasArtworkURL"},
        {IsPreviewRole, "isPreview"},
        {CloudIDRole, "cloudID"},
        {HasCloudIDRole, "hasCloudID"},
    };
}
