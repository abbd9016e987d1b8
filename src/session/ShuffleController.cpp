/*
 * Plays a random song of the user's history, favourites and local files, with the whole pool
 * shuffled as the queue; with an empty pool it searches the catalog instead and plays from those
 * results.
 */
#include "session/ShuffleController.h"
#include "session/SessionLog.h"

#include "platform/FailureReason.h"

#include "account/CloudSyncStore.h"
#include "library/HistoryStore.h"
#include "catalog/MusicLibrary.h"

#include <QPointer>
#include <QRandomGenerator>

#include <exception>

ShuffleController::ShuffleController(Sources sources, CatalogService catalog, Play play, Random random,
                                     QObject *parent)
    : QObject(parent)
    , m_sources(sources)
    , m_catalog(std::move(catalog))
    , m_play(std::move(play))
    , m_random(random ? std::move(random) : Random([](quint32 bound) { return QRandomGenerator::global()->bounded(bound); }))
{
}

QList<Track> ShuffleController::pool() const
{
    return m_sources.history.tracks() + m_sources.cloud.favorites() + m_sources.library.tracks();
}

void ShuffleController::shuffle()
{
    const QList<Track> tracks = pool();
    if (tracks.isEmpty()) {
        shuffleCatalog();
        return;
    }
    const Track pick = tracks.at(m_random(quint32(tracks.size())));
    // The pick sits somewhere in the queue, perhaps more than once; the player starts from where it finds it.
    m_play(pick, shuffled(pool(), m_random));
}

QList<Track> ShuffleController::shuffled(QList<Track> tracks, const Random &random)
{
    // Fisher–Yates from the end: each slot swaps with one drawn from 0 to i, so three tracks draw
    // bounds 3 then 2; lists of zero or one item come back unchanged.
    for (qsizetype i = tracks.size() - 1; i > 0; --i)
        tracks.swapItemsAt(i, qsizetype(random(quint32(i + 1))));
    return tracks;
}

QCoro::Task<> ShuffleController::shuffleCatalog()
{
    QPointer<ShuffleController> self(this);
    QList<Track> results;
    try {
        QCoro::Task<QList<Track>> search = m_catalog.search(fallbackQuery);
        results = co_await std::move(search);
    } catch (const std::exception &) {
        // Nothing to play, and nothing to say but to the log.
        qCWarning(sessionLog) << "shuffle found no songs:" << FailureReason::current();
        co_return;
    }
    // The object may be gone after the search; then nothing is played, as with no results.
    if (!self || results.isEmpty())
        co_return;
    const Track pick = results.at(m_random(quint32(results.size())));
    m_play(pick, shuffled(results, m_random));
}

#include "moc_ShuffleController.cpp"
