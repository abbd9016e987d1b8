/*
 * Passes the library pages' actions on to whichever stores are set, and does nothing while a store
 * is unset. It also builds the count text and the fixed track lists the pages show. The stores are
 * held by QPointer, so a store destroyed elsewhere reads as unset. The snapshots are new models
 * parented to the page that asks for them; they copy the tracks once and do not follow later
 * changes.
 */
#include "ui/viewmodels/LibraryController.h"

#include "catalog/TrackListModel.h"
#include "library/DownloadStore.h"
#include "library/HistoryStore.h"
#include "library/PlaylistStore.h"
#include "ui/viewmodels/CountLabel.h"

#include <algorithm>

LibraryController::LibraryController(QObject *parent)
    : QObject(parent)
{
}

PlaylistStore *LibraryController::playlists() const
{
    return m_playlists;
}

HistoryStore *LibraryController::history() const
{
    return m_history;
}

DownloadStore *LibraryController::downloads() const
{
    return m_downloads;
}

void LibraryController::setPlaylists(PlaylistStore *playlists)
{
    // An equal pointer returns before the signal, so binding the same store again emits nothing.
    if (m_playlists == playlists)
        return;
    m_playlists = playlists;
    emit playlistsChanged();
}

void LibraryController::setHistory(HistoryStore *history)
{
    if (m_history == history)
        return;
    m_history = history;
    emit historyChanged();
}

void LibraryController::setDownloads(DownloadStore *downloads)
{
    if (m_downloads == downloads)
        return;
    m_downloads = downloads;
    emit downloadsChanged();
}

void LibraryController::createPlaylist(const QString &name)
{
    if (m_playlists)
        m_playlists->createPlaylist(name);
}

void LibraryController::clearHistory()
{
    if (m_history)
        m_history->clear();
}

void LibraryController::removeDownload(const Track &track)
{
    if (m_downloads)
        m_downloads->remove(track);
}

QString LibraryController::countText(int count) const
{
    // The singular and plural nouns are handed to CountLabel, which chooses between them by the
    // count.
    return CountLabel(count, QStringLiteral("canción"), QStringLiteral("canciones"));
}

QList<Track> LibraryController::topList(const QList<Track> &history)
{
    // first() needs a count no larger than the list, so the length is capped by the size. A
    // history of 30 gives all 30, one of 80 gives its first 50, and an empty one gives an empty
    // list.
    return history.first(std::min(history.size(), topListLength));
}

TrackListModel *LibraryController::snapshot(TrackListModel *tracks, QObject *owner) const
{
    // The model is made even without a source, so the page always gets a model it owns; it is
    // empty when tracks is null.
    auto *copy = new TrackListModel(owner);
    if (tracks)
        copy->setTracks(tracks->tracks());
    return copy;
}

TrackListModel *LibraryController::topListSnapshot(TrackListModel *history, QObject *owner) const
{
    auto *copy = new TrackListModel(owner);
    if (history)
        copy->setTracks(topList(history->tracks()));
    return copy;
}
