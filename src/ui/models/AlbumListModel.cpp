/*
 * Maps each album card role to its QML name and a getter over AlbumEntry, and fills the keyed base
 * class from a list of entries.
 */
#include "ui/models/AlbumListModel.h"

#include "ui/viewmodels/PictureAddress.h"

namespace {

using Model = AlbumListModel;

// A function-local static builds the table once, on first use, and every model shares it.
const QList<Model::Field> &fields()
{
    // Both picture roles go through PictureAddress::shown, so hasArtworkURL is true exactly when
    // artworkURL is non-empty.
    static const QList<Model::Field> table = {
        {Model::NameRole, "name", [](const AlbumEntry &album) { return QVariant(album.name); }},
        {Model::ArtistRole, "artist", [](const AlbumEntry &album) { return QVariant(album.artist); }},
        {Model::TrackRole, "track", [](const AlbumEntry &album) { return QVariant::fromValue(album.track); }},
        {Model::ArtworkURLRole, "artworkURL",
         [](const AlbumEntry &album) { return QVariant(PictureAddress::shown(album.track.artworkURL)); }},
        {Model::HasArtworkURLRole, "hasArtworkURL",
         [](const AlbumEntry &album) { return QVariant(!PictureAddress::shown(album.track.artworkURL).isEmpty()); }},
    };
    return table;
}

} // namespace

AlbumListModel::AlbumListModel(QObject *parent)
    : KeyedListModel(fields(), NameRole, parent)
{
}

// Example key: album "Live" by "Band" becomes "Live|Band".
void AlbumListModel::setAlbums(const QList<AlbumEntry> &albums)
{
    // The exact pair: the derivation already made the lower-cased pairs unique.
    assign(albums, [](const AlbumEntry &album) { return album.name + QChar(u'|') + album.artist; });
}
