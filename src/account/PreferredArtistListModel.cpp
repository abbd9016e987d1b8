/*
 * Describes each role of the preferred-artist model by its name and a getter, and hands that table
 * to KeyedListModel. setArtists passes the new list on, keyed by the artist's id.
 */
#include "account/PreferredArtistListModel.h"

namespace {

using Model = PreferredArtistListModel;
using Artist = PreferredArtist;

const QList<Model::Field> &fields()
{
    // Built once, on the first call, and shared by every instance.
    static const QList<Model::Field> table = {
        {Model::ArtistRole, "artist", [](const Artist &artist) { return QVariant::fromValue(artist); }},
        {Model::IdRole, "id", [](const Artist &artist) { return QVariant(artist.id); }},
        {Model::NameRole, "name", [](const Artist &artist) { return QVariant(artist.name); }},
        {Model::ArtworkURLRole, "artworkURL",
         [](const Artist &artist) { return QVariant(artist.artworkURLOrEmpty()); }},
        {Model::HasArtworkURLRole, "hasArtworkURL",
         [](const Artist &artist) { return QVariant(artist.hasArtworkURL()); }},
    };
    return table;
}

} // namespace

PreferredArtistListModel::PreferredArtistListModel(QObject *parent)
    : KeyedListModel(fields(), NameRole, parent)
{
}

void PreferredArtistListModel::setArtists(const QList<PreferredArtist> &artists)
{
    assign(artists, [](const PreferredArtist &artist) { return artist.id; });
}
