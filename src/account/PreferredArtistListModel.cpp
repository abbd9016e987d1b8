#include "account/PreferredArtistListModel.h"

PreferredArtistListModel::PreferredArtistListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void PreferredArtistListModel::setArtists(const QList<PreferredArtist> &artists)
{
    assignKeyed(m_artists, artists, [](const PreferredArtist &artist) { return artist.id; });
}

int PreferredArtistListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_artists.size());
}

QVariant PreferredArtistListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PreferredArtist &artist = m_artists.at(index.row());
    switch (role) {
    case ArtistRole:
        return QVariant::fromValue(artist);
    case IdRole:
        return artist.id;
    case Qt::DisplayRole:
    case NameRole:
        return artist.name;
    case ArtworkURLRole:
        return artist.artworkURLOrEmpty();
    case HasArtworkURLRole:
        return artist.hasArtworkURL();
    default:
        return {};
    }
}

QHash<int, QByteArray> PreferredArtistListModel::roleNames() const
{
    return {
        {ArtistRole, "artist"},
        {IdRole, "id"},
        {NameRole, "name"},
        {ArtworkURLRole, "artworkURL"},
        {HasArtworkURLRole, "hasArtworkURL"},
    };
}
