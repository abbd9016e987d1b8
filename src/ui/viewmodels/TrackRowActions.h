#pragma once

#include "catalog/Track.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqml.h>

#include <optional>

class MusicPlayer;
class PlaylistStore;
class TrackListModel;

// What the menus, buttons and cards of a list of songs do: `TrackRowActions { tracks: …; playlists:
// App.playlists; player: App.player }`. A tap plays the song with the list as the queue. The menus name the
// song by its identifier, looked up in the list when the action runs, so a list that changed under an open
// menu never hands over another row's song. The texts of the remove control are the caller's.
class TrackRowActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TrackListModel *tracks READ tracks WRITE setTracks NOTIFY tracksChanged)
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_MOC_INCLUDE("library/PlaylistStore.h")
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_PROPERTY(PlaylistStore *playlists READ playlists WRITE setPlaylists NOTIFY playlistsChanged)
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Whether the "Agregar a playlist" submenu is offered.
    Q_PROPERTY(bool hasPlaylists READ hasPlaylists NOTIFY hasPlaylistsChanged)
    // The remove control's label and tooltip, e.g. "Quitar de la playlist".
    Q_PROPERTY(QString removeText READ removeText WRITE setRemoveText NOTIFY removeTextChanged)
    // Its accessible name, "%1" standing for the song's title, e.g. "Quitar %1 de la playlist".
    Q_PROPERTY(QString removeNameTemplate READ removeNameTemplate WRITE setRemoveNameTemplate NOTIFY
                   removeNameTemplateChanged)

public:
    explicit TrackRowActions(QObject *parent = nullptr);

    TrackListModel *tracks() const { return m_tracks; }
    void setTracks(TrackListModel *tracks);
    PlaylistStore *playlists() const { return m_playlists; }
    void setPlaylists(PlaylistStore *playlists);
    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);
    bool hasPlaylists() const;
    QString removeText() const { return m_removeText; }
    void setRemoveText(const QString &text);
    QString removeNameTemplate() const { return m_removeNameTemplate; }
    void setRemoveNameTemplate(const QString &text);

    // The song of the list with that identifier now, if it is still there.
    std::optional<Track> find(const QUuid &trackID) const;

    // Plays the tapped song, the list as it is now being the queue.
    Q_INVOKABLE void play(const Track &track);
    // Adds the song to the playlist (which keeps a song once); nothing when the song left the list.
    Q_INVOKABLE void addToPlaylist(const QUuid &trackID, const QUuid &playlistID);
    // The remove control's accessible name for that title, the title taken verbatim.
    Q_INVOKABLE QString removeName(const QString &title) const;

signals:
    void tracksChanged();
    void playlistsChanged();
    void playerChanged();
    void hasPlaylistsChanged();
    void removeTextChanged();
    void removeNameTemplateChanged();

private:
    QPointer<TrackListModel> m_tracks;
    QPointer<PlaylistStore> m_playlists;
    QPointer<MusicPlayer> m_player;
    QMetaObject::Connection m_playlistsWatch;
    QString m_removeText;
    QString m_removeNameTemplate;
};
