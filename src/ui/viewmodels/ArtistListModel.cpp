/*
 * Presents artist suggestions as list rows for QML, keyed by the artist's id when a new list is
 * assigned. The picture roles pass through PictureAddress::shown.
 */
#include "ui/viewmodels/ArtistListModel.h"

#include "ui/viewmodels/PictureAddress.h"

ArtistListModel::ArtistListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void ArtistListModel::setArtists(const QList<ArtistSuggestion> &artists)
{
    assignKeyed(m_artists, artists, [](const ArtistSuggestion &artist) { return artist.id; });
}

int ArtistListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_artists.size());
}

QVariant ArtistListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ArtistSuggestion &artist = m_artists.at(index.row());
    switch (role) {
    case IdRole:
        // QML reads this role as "artistID", as roleNames sets.
        return artist.id;
    case Qt::DisplayRole:
    case NameRole:
        return artist.name;
    case ArtworkURLRole:
        return PictureAddress::shown(artist.artworkURL);
    case HasArtworkURLRole:
        // Derived from the same filtered address as ArtworkURLRole, so a picture never shows as
        // present with an empty address.
        return !PictureAddress::shown(artist.artworkURL).isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtistListModel::roleNames() const
{
    return {
        {IdRole, "artistID"},
        {NameRole, "name"},
        {ArtworkURLRole, "artworkURL"},
        {HasArtworkURLRole, "hasArtworkURL"},
    };
}
