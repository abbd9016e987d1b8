/*
 * Exposes a list of tracks to views as rows with named roles through KeyedListModel, one role per
 * Track property plus one for the whole track. The role table is built once and shared by every
 * model. setTracks hands the list over keyed by track id, and at() reads a row back.
 */
#include "catalog/TrackListModel.h"

namespace {

using Model = TrackListModel;

const QList<Model::Field> &fields()
{
    // Optional fields appear twice, as a value that is empty when absent and as a has-flag,
    // matching Track's own properties.
    static const QList<Model::Field> table = {
        {Model::TrackRole, "track", [](const Track &track) { return QVariant::fromValue(track); }},
        {Model::IdRole, "id", [](const Track &track) { return QVariant(track.id); }},
        {Model::UrlRole, "url", [](const Track &track) { return QVariant(track.url); }},
        {Model::TitleRole, "title", [](const Track &track) { return QVariant(track.title); }},
        {Model::ArtistRole, "artist", [](const Track &track) { return QVariant(track.artist); }},
        {Model::AlbumRole, "album", [](const Track &track) { return QVariant(track.album); }},
        {Model::ArtworkURLRole, "artworkURL", [](const Track &track) { return QVariant(track.artworkURLOrEmpty()); }},
        {Model::HasArtworkURLRole, "hasArtworkURL", [](const Track &track) { return QVariant(track.hasArtworkURL()); }},
        {Model::IsPreviewRole, "isPreview", [](const Track &track) { return QVariant(track.isPreview); }},
        {Model::CloudIDRole, "cloudID", [](const Track &track) { return QVariant(track.cloudIDOrEmpty()); }},
        {Model::HasCloudIDRole, "hasCloudID", [](const Track &track) { return QVariant(track.hasCloudID()); }},
    };
    return table;
}

} // namespace

TrackListModel::TrackListModel(QObject *parent)
    : KeyedListModel(fields(), TitleRole, parent)
{
}

void TrackListModel::setTracks(const QList<Track> &tracks)
{
    assign(tracks, [](const Track &track) { return track.id; });
}

Track TrackListModel::at(int row) const
{
    // Out-of-range rows, negative ones included, give a default Track with a null id.
    return row >= 0 && row < rows().size() ? rows().at(row) : Track();
}
