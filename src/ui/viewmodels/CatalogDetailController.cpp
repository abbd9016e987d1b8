/*
 * Runs the artist or album page's catalog search and fills its track list. load() numbers each
 * request and gives it a fresh cancel token, cancelling the previous one. run() awaits the search
 * and drops the result when the object is gone or a newer load has begun; otherwise it narrows the
 * songs with albumSongs() and clears loading once. QML starts the first load from
 * componentComplete().
 */
#include "ui/viewmodels/CatalogDetailController.h"

#include "catalog/CatalogSearch.h"
#include "catalog/TrackListModel.h"
#include "platform/CancelToken.h"
#include "playback/MusicPlayer.h"
#include "ui/viewmodels/SearchOrEmpty.h"

// The track model is a child of this object, so it lives exactly as long as the controller.
CatalogDetailController::CatalogDetailController(QObject *parent)
    : QObject(parent)
    , m_tracks(new TrackListModel(this))
{
}

CatalogDetailController::CatalogDetailController(CatalogSearch *catalog, QObject *parent)
    : CatalogDetailController(parent)
{
    // Set directly, so no catalogChanged is emitted for a catalog given at construction.
    m_catalog = catalog;
}

CatalogDetailController::~CatalogDetailController()
{
    // Calls off a search still running so it writes nothing into a controller that is going away.
    if (m_cancel)
        m_cancel->cancel();
}

QList<Track> CatalogDetailController::albumSongs(const QList<Track> &tracks, const QString &albumFilter)
{
    if (albumFilter.isEmpty())
        return tracks;
    // Both sides are brought to NFC so a composed "é" and an "e" plus combining accent compare
    // equal.
    const QString wanted = albumFilter.normalized(QString::NormalizationForm_C);
    QList<Track> kept;
    for (const Track &track : tracks) {
        if (track.album.normalized(QString::NormalizationForm_C).contains(wanted, Qt::CaseInsensitive))
            kept.append(track);
    }
    return kept;
}

CatalogSearch *CatalogDetailController::catalog() const
{
    return m_catalog;
}

MusicPlayer *CatalogDetailController::player() const
{
    return m_player;
}

void CatalogDetailController::setCatalog(CatalogSearch *catalog)
{
    if (m_catalog == catalog)
        return;
    m_catalog = catalog;
    emit catalogChanged();
}

void CatalogDetailController::setPlayer(MusicPlayer *player)
{
    if (m_player == player)
        return;
    m_player = player;
    emit playerChanged();
}

void CatalogDetailController::playAll()
{
    if (m_player && !m_tracks->tracks().isEmpty())
        m_player->playFrom(m_tracks->tracks().first(), m_tracks);
}

void CatalogDetailController::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void CatalogDetailController::setAlbumFilter(const QString &albumFilter)
{
    if (m_albumFilter == albumFilter)
        return;
    m_albumFilter = albumFilter;
    emit albumFilterChanged();
}

void CatalogDetailController::load()
{
    if (!m_catalog)
        return;
    // Each load gets a new number; run() compares it after the await, so only the latest load
    // writes.
    ++m_generation;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel = std::make_shared<CancelToken>();
    run(m_generation, m_query, m_albumFilter, m_cancel);
}

QCoro::Task<> CatalogDetailController::run(quint64 generation, QString query, QString albumFilter,
                                      std::shared_ptr<CancelToken> cancel)
{
    // The controller can be destroyed during the await; the guarded pointer tells run() not to
    // touch it afterwards.
    QPointer<CatalogDetailController> self(this);
    // A failed search shows as an empty page.
    auto searching = searchOrEmpty(m_catalog->search(std::move(query), cancel), QStringLiteral("Catalog page search"),
                                   cancel);
    // The search's failure arrives as an empty optional and is shown as no songs.
    const QList<Track> found = (co_await std::move(searching)).value_or(QList<Track>());
    if (!self || generation != m_generation)
        co_return;
    // The finished load's token is no longer needed; a stale load returns earlier and leaves the
    // newer one's token alone.
    m_cancel.reset();
    m_tracks->setTracks(albumSongs(found, albumFilter));
    if (m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
}

void CatalogDetailController::classBegin()
{
}

void CatalogDetailController::componentComplete()
{
    // Runs after QML has assigned query, albumFilter and catalog; without a catalog load() does
    // nothing.
    load();
}
