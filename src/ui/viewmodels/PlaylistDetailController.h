#pragma once

#include "library/PlaylistStore.h"
#include "catalog/Track.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqml.h>

class TrackListModel;

// One playlist's page: `PlaylistDetailController { playlists: App.playlists; playlistID: … }`. Follows the
// store: the first playlist with the page's id gives the title and the songs; none gives "Playlist" and no
// songs. Deleting and removing are immediate.
class PlaylistDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_PROPERTY(PlaylistStore *playlists READ playlists WRITE setPlaylists NOTIFY playlistsChanged)
    Q_PROPERTY(QUuid playlistID READ playlistID WRITE setPlaylistID NOTIFY playlistIDChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // The songs as drawn, also the queue a tap plays.
    Q_PROPERTY(TrackListModel *tracks READ trackModel CONSTANT)

public:
    static const QString missingTitle;

    explicit PlaylistDetailController(QObject *parent = nullptr);

    PlaylistStore *playlists() const { return m_store; }
    void setPlaylists(PlaylistStore *store);
    QUuid playlistID() const { return m_id; }
    void setPlaylistID(const QUuid &id);
    QString title() const { return m_title; }
    TrackListModel *trackModel() const { return m_tracks; }

    // Removes every playlist with the page's id, then asks the page to close.
    Q_INVOKABLE void deletePlaylist();
    // Removes the entries with that song's id from the page's playlist; the page stays.
    Q_INVOKABLE void remove(const Track &track);

signals:
    void playlistsChanged();
    void playlistIDChanged();
    void titleChanged();
    void dismissRequested();

private:
    void update();

    QPointer<PlaylistStore> m_store;
    QMetaObject::Connection m_storeConnection;
    QUuid m_id;
    QString m_title;
    TrackListModel *m_tracks;
};
