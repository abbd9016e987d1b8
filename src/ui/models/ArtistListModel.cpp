/*
 * Exposes artist suggestions to QML under four roles read from a shared static table, and replaces
 * the rows from a new list keyed by artist id.
 */
#include "ui/models/ArtistListModel.h"

#include "ui/viewmodels/PictureAddress.h"

namespace {

using Model = ArtistListModel;
using Artist = ArtistSuggestion;

const QList<Model::Field> &fields()
{
    // The id role is published as "artistID", and the picture roles share PictureAddress::shown,
    // so hasArtworkURL tracks what artworkURL shows.
    static const QList<Model::Field> table = {
        {Model::IdRole, "artistID", [](const Artist &artist) { return QVariant(artist.id); }},
        {Model::NameRole, "name", [](const Artist &artist) { return QVariant(artist.name); }},
        {Model::ArtworkURLRole, "artworkURL",
         [](const Artist &artist) { return QVariant(PictureAddress::shown(artist.artworkURL)); }},
        {Model::HasArtworkURLRole, "hasArtworkURL",
         [](const Artist &artist) { return QVariant(!PictureAddress::shown(artist.artworkURL).isEmpty()); }},
    };
    return table;
}

} // namespace

ArtistListModel::ArtistListModel(QObject *parent)
    : KeyedListModel(fields(), NameRole, parent)
{
}

void ArtistListModel::setArtists(const QList<ArtistSuggestion> &artists)
{
    assign(artists, [](const ArtistSuggestion &artist) { return artist.id; });
}
