/*
 * Loads an artist or album page's songs through a CatalogSearch and exposes them as a track list.
 * load() bumps a generation number and swaps in a new cancel token, and run() ignores any result
 * that comes back for an older generation or after the object is gone. Under QML,
 * componentComplete() wraps the app's catalog service in a CatalogServiceSearch before the first
 * load.
 */
#include "ui/viewmodels/CatalogDetailModel.h"

#include "app/ZeduZizuzApp.h"
#include "catalog/TrackListModel.h"
#include "platform/CancelToken.h"
#include "ui/viewmodels/CatalogSearch.h"
#include "ui/viewmodels/CatalogServiceSearch.h"

namespace {

// A failed search shows as an empty page.
QCoro::Task<QList<Track>> songsOrNone(std::shared_ptr<CatalogSearch> catalog, QString query,
                                      std::shared_ptr<CancelToken> cancel)
{
    // Any exception, whether from starting the search or from awaiting it, becomes an empty list.
    try {
        auto searching = catalog->search(std::move(query), std::move(cancel));
        co_return co_await std::move(searching);
    } catch (...) {
        co_return QList<Track>();
    }
}

} // namespace

CatalogDetailModel::CatalogDetailModel(QObject *parent)
    : QObject(parent)
    , m_tracks(new TrackListModel(this))
{
}

CatalogDetailModel::CatalogDetailModel(std::shared_ptr<CatalogSearch> catalog, QObject *parent)
    : CatalogDetailModel(parent)
{
    // A catalog given here is used until componentComplete() replaces it, which happens only when
    // an app is set.
    m_catalog = std::move(catalog);
}

CatalogDetailModel::~CatalogDetailModel()
{
    if (m_cancel)
        m_cancel->cancel();
}

QList<Track> CatalogDetailModel::albumSongs(const QList<Track> &tracks, const QString &albumFilter)
{
    if (albumFilter.isEmpty())
        return tracks;
    // NFC on both sides lets differently composed accented letters match; case is ignored by
    // contains().
    const QString wanted = albumFilter.normalized(QString::NormalizationForm_C);
    QList<Track> kept;
    for (const Track &track : tracks) {
        if (track.album.normalized(QString::NormalizationForm_C).contains(wanted, Qt::CaseInsensitive))
            kept.append(track);
    }
    return kept;
}

void CatalogDetailModel::setApp(ZeduZizuzApp *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appChanged();
}

void CatalogDetailModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void CatalogDetailModel::setAlbumFilter(const QString &albumFilter)
{
    if (m_albumFilter == albumFilter)
        return;
    m_albumFilter = albumFilter;
    emit albumFilterChanged();
}

void CatalogDetailModel::load()
{
    if (!m_catalog)
        return;
    ++m_generation;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel = std::make_shared<CancelToken>();
    run(m_generation, m_query, m_albumFilter, m_cancel);
}

QCoro::Task<> CatalogDetailModel::run(quint64 generation, QString query, QString albumFilter,
                                      std::shared_ptr<CancelToken> cancel)
{
    QPointer<CatalogDetailModel> self(this);
    // The shared catalog pointer is copied into the search, so replacing m_catalog later does not
    // free it mid-search.
    auto searching = songsOrNone(m_catalog, std::move(query), std::move(cancel));
    const QList<Track> found = co_await std::move(searching);
    // Writes nothing if the model was destroyed or a newer load() started while this search ran.
    if (!self || generation != m_generation)
        co_return;
    m_cancel.reset();
    m_tracks->setTracks(albumSongs(found, albumFilter));
    // Only the first finished load clears loading; later loads keep the page visible while they
    // run.
    if (m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
}

void CatalogDetailModel::classBegin()
{
}

void CatalogDetailModel::componentComplete()
{
    // Without an app nothing is loaded, so a model made for QML needs app set.
    if (!m_app)
        return;
    m_catalog = std::make_shared<CatalogServiceSearch>(m_app->catalog());
    load();
}
