/*
 * Presents album entries as list rows for QML. Rows are keyed by the exact name and artist, so a
 * new list can be matched to the rows already shown. Both picture roles go through
 * PictureAddress::shown, so they agree on what counts as having a picture.
 */
#include "ui/viewmodels/AlbumListModel.h"

#include "ui/viewmodels/PictureAddress.h"

AlbumListModel::AlbumListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

// The key is name, '|', artist; for example, "Abbey Road" by "The Beatles" becomes "Abbey Road|The
// Beatles".
void AlbumListModel::setAlbums(const QList<AlbumEntry> &albums)
{
    // The exact pair: the derivation already made the lower-cased pairs unique.
    assignKeyed(m_albums, albums, [](const AlbumEntry &album) { return album.name + QChar(u'|') + album.artist; });
}

int AlbumListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_albums.size());
}

QVariant AlbumListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AlbumEntry &album = m_albums.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return album.name;
    case ArtistRole:
        return album.artist;
    case TrackRole:
        // The whole track goes to QML as one value, for the card to act on.
        return QVariant::fromValue(album.track);
    case ArtworkURLRole:
        return PictureAddress::shown(album.track.artworkURL);
    case HasArtworkURLRole:
        // True only when the filtered address that ArtworkURLRole returns is non-empty.
        return !PictureAddress::shown(album.track.artworkURL).isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {ArtistRole, "artist"},
        {TrackRole, "track"},
        {ArtworkURLRole, "artworkURL"},
        {HasArtworkURLRole, "hasArtworkURL"},
    };
}
