/*
 * Shows one playlist from a store by id. A new store, a new id or any playlistsChanged reruns
 * update, which refills the track model and emits titleChanged only when the title text differs.
 */
#include "ui/viewmodels/PlaylistDetailController.h"

#include "catalog/TrackListModel.h"

const QString PlaylistDetailController::missingTitle = QStringLiteral("Playlist");

PlaylistDetailController::PlaylistDetailController(QObject *parent)
    : QObject(parent)
    , m_title(missingTitle)
    , m_tracks(new TrackListModel(this))
{
}

void PlaylistDetailController::setPlaylists(PlaylistStore *store)
{
    if (store == m_store)
        return;
    // The old store's connection is cut before the new one is made, so a replaced store stops
    // triggering updates; update then runs at once for the new store.
    disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection = connect(store, &PlaylistStore::playlistsChanged, this, &PlaylistDetailController::update);
    emit playlistsChanged();
    update();
}

void PlaylistDetailController::setPlaylistID(const QUuid &id)
{
    if (id == m_id)
        return;
    m_id = id;
    emit playlistIDChanged();
    update();
}

void PlaylistDetailController::deletePlaylist()
{
    if (m_store)
        m_store->deletePlaylist(m_id);
    // dismissRequested is emitted even without a store, so the page closes either way.
    emit dismissRequested();
}

void PlaylistDetailController::remove(const Track &track)
{
    if (m_store)
        m_store->remove(track, m_id);
}

void PlaylistDetailController::update()
{
    // The first playlist whose id matches wins; later duplicates are ignored.
    const FennPlaylist *found = nullptr;
    if (m_store) {
        for (const FennPlaylist &playlist : m_store->playlists()) {
            if (playlist.id == m_id) {
                found = &playlist;
                break;
            }
        }
    }
    const QString title = found ? found->name : missingTitle;
    // The track model is reset on every update, even when the title is unchanged; no match gives
    // an empty list.
    m_tracks->setTracks(found ? found->tracks : QList<Track>());
    if (title != m_title) {
        m_title = title;
        emit titleChanged();
    }
}
