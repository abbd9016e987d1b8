#pragma once

#include "catalog/Track.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class DownloadStore;
class HistoryStore;
class PlaylistStore;
class TrackListModel;

// The library screen's and its pages' logic: `LibraryController { playlists: App.playlists }` (and the history
// or the downloads on their pages). Count texts, the fixed lists handed to a collection page when it is
// opened (favourites and the top list are copies taken then, not followed), and the changes the pages make.
class LibraryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_MOC_INCLUDE("library/DownloadStore.h")
    Q_MOC_INCLUDE("library/HistoryStore.h")
    Q_MOC_INCLUDE("library/PlaylistStore.h")
    Q_PROPERTY(PlaylistStore *playlists READ playlists WRITE setPlaylists NOTIFY playlistsChanged)
    Q_PROPERTY(HistoryStore *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(DownloadStore *downloads READ downloads WRITE setDownloads NOTIFY downloadsChanged)

public:
    // The pages the library's stack opens, in this order.
    enum Route { Favorites, History, Downloads, Top, Playlist, Backup };
    Q_ENUM(Route)

    static constexpr qsizetype topListLength = 50;

    explicit LibraryController(QObject *parent = nullptr);

    PlaylistStore *playlists() const;
    void setPlaylists(PlaylistStore *playlists);
    HistoryStore *history() const;
    void setHistory(HistoryStore *history);
    DownloadStore *downloads() const;
    void setDownloads(DownloadStore *downloads);

    // "1 canción", else the count in decimal digits and " canciones".
    Q_INVOKABLE QString countText(int count) const;
    // The history's first entries, newest first.
    static QList<Track> topList(const QList<Track> &history);

    // A copy of `tracks` (the favourites) owned by `owner`, the page that shows it.
    Q_INVOKABLE TrackListModel *snapshot(TrackListModel *tracks, QObject *owner) const;
    // The top list of `history` as a copy owned by `owner`.
    Q_INVOKABLE TrackListModel *topListSnapshot(TrackListModel *history, QObject *owner) const;

    // "Crear" in the new playlist alert: the name as typed (the store trims it and ignores a blank one).
    Q_INVOKABLE void createPlaylist(const QString &name);
    // "Eliminar" on the history page.
    Q_INVOKABLE void clearHistory();
    // A download's removal on the downloads page.
    Q_INVOKABLE void removeDownload(const Track &track);

signals:
    void playlistsChanged();
    void historyChanged();
    void downloadsChanged();

private:
    QPointer<PlaylistStore> m_playlists;
    QPointer<HistoryStore> m_history;
    QPointer<DownloadStore> m_downloads;
};
