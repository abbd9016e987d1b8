/*
 * Carries out a track row's actions against a bound track model, playlist store and player. Tracks
 * are looked up by id in the bound model. Playing passes the track together with the whole model
 * to the player's playFrom. hasPlaylists is refreshed whenever the store reports a change.
 */
#include "ui/viewmodels/TrackRowActions.h"

#include "catalog/TrackListModel.h"
#include "library/PlaylistStore.h"
#include "playback/MusicPlayer.h"

TrackRowActions::TrackRowActions(QObject *parent)
    : QObject(parent)
{
}

void TrackRowActions::setTracks(TrackListModel *tracks)
{
    if (m_tracks == tracks)
        return;
    m_tracks = tracks;
    emit tracksChanged();
}

void TrackRowActions::setPlaylists(PlaylistStore *playlists)
{
    if (m_playlists == playlists)
        return;
    // Drops the previous store's watch first, so only the current store can fire
    // hasPlaylistsChanged.
    disconnect(m_playlistsWatch);
    m_playlists = playlists;
    if (playlists)
        m_playlistsWatch = connect(playlists, &PlaylistStore::playlistsChanged, this, &TrackRowActions::hasPlaylistsChanged);
    emit playlistsChanged();
    // Also emitted when the store becomes null, since hasPlaylists then turns false.
    emit hasPlaylistsChanged();
}

MusicPlayer *TrackRowActions::player() const
{
    return m_player;
}

void TrackRowActions::setPlayer(MusicPlayer *player)
{
    if (m_player == player)
        return;
    m_player = player;
    emit playerChanged();
}

void TrackRowActions::play(const Track &track)
{
    // Does nothing without both a player and a track model.
    if (m_player && m_tracks)
        m_player->playFrom(track, m_tracks);
}

bool TrackRowActions::hasPlaylists() const
{
    return m_playlists && !m_playlists->playlists().isEmpty();
}

void TrackRowActions::setRemoveText(const QString &text)
{
    if (m_removeText == text)
        return;
    m_removeText = text;
    emit removeTextChanged();
}

void TrackRowActions::setRemoveNameTemplate(const QString &text)
{
    if (m_removeNameTemplate == text)
        return;
    m_removeNameTemplate = text;
    emit removeNameTemplateChanged();
}

std::optional<Track> TrackRowActions::find(const QUuid &trackID) const
{
    // A null id never matches, even if a track in the model carries one.
    if (!m_tracks || trackID.isNull())
        return std::nullopt;
    // A linear scan in which the first track with that id wins.
    for (const Track &track : m_tracks->tracks()) {
        if (track.id == trackID)
            return track;
    }
    return std::nullopt;
}

void TrackRowActions::addToPlaylist(const QUuid &trackID, const QUuid &playlistID)
{
    const std::optional<Track> track = find(trackID);
    // An unknown track or a missing store adds nothing; the playlist id is passed on as given.
    if (track && m_playlists)
        m_playlists->add(*track, playlistID);
}

// Fills the template's lowest-numbered marker, such as %1, with the title; a template without one
// comes back unchanged.
QString TrackRowActions::removeName(const QString &title) const
{
    // One substitution: markers inside the title stay as typed.
    return m_removeNameTemplate.arg(title);
}
