/*
 * Searches songs two ways: locally, by matching the query against the library model's tracks, and
 * online, by a debounced catalog request for songs and artist suggestions. Each query or source
 * change goes through restart, which raises a generation counter and cancels the previous request,
 * so a coroutine resuming with an older generation drops its answer. Local results follow every
 * library model change. contentState is recomputed after each step from loading, error, query and
 * the active source's row count; nothing searches until start runs.
 */
#include "ui/viewmodels/SearchController.h"

#include "catalog/CatalogSearch.h"
#include "catalog/TrackListModel.h"
#include "platform/CancelToken.h"
#include "platform/Settings.h"
#include "ui/models/AlbumListModel.h"
#include "ui/models/ArtistListModel.h"
#include "ui/viewmodels/PictureAddress.h"
#include "ui/viewmodels/SearchOrEmpty.h"

#include <QSet>

namespace {

const QString onlineSource = QStringLiteral("online");
const QString localSource = QStringLiteral("local");

} // namespace

const QString SearchController::connectionMessage = QStringLiteral("Comprueba tu conexión e inténtalo de nuevo.");

SearchController::SearchController(QObject *parent)
    : QObject(parent)
    , m_results(new TrackListModel(this))
    , m_localResults(new TrackListModel(this))
    , m_artists(new ArtistListModel(this))
    , m_albums(new AlbumListModel(this))
{
}

// Fields are assigned directly, without the setters' signals, and start runs at once because no
// componentComplete follows outside QML.
SearchController::SearchController(CatalogSearch *catalog, std::shared_ptr<Clock> clock, Settings *settings,
                                   TrackListModel *library, QObject *parent)
    : SearchController(parent)
{
    m_catalog = catalog;
    m_debounce = SearchDebounce(std::move(clock));
    m_settings = settings;
    m_library = library;
    start();
}

void SearchController::setClock(std::shared_ptr<Clock> clock)
{
    m_debounce = SearchDebounce(std::move(clock));
}

// Signals cancellation to a catalog request still in flight; the coroutine itself stops on its
// QPointer check.
SearchController::~SearchController()
{
    if (m_cancel)
        m_cancel->cancel();
}

// Keeps the first track of each album and artist pair, compared case-insensitively, as that
// album's sample; tracks without an album are skipped. Example: "Abbey Road|Beatles" and "abbey
// road|beatles" give one entry.
QList<AlbumEntry> SearchController::deriveAlbums(const QList<Track> &tracks)
{
    QList<AlbumEntry> albums;
    QSet<QString> seen;
    for (const Track &track : tracks) {
        if (track.album.isEmpty())
            continue;
        const QString key = (track.album + QChar(u'|') + track.artist).toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        albums.append({track.album, track.artist, track});
    }
    return albums;
}

// An empty query matches nothing; otherwise title, artist and album joined by spaces must contain
// the query case-insensitively, so "Jude The" can match title "Hey Jude" by "The Beatles".
QList<Track> SearchController::localMatches(const QList<Track> &tracks, const QString &query)
{
    if (query.isEmpty())
        return {};
    // Composed form on both sides: a name stored decomposed on disk ("e" + combining accent) neither
    // misses a query typed with "é" nor matches one typed with a plain "e".
    const QString wanted = query.normalized(QString::NormalizationForm_C);
    QList<Track> matches;
    for (const Track &track : tracks) {
        const QString text = (track.title + QChar(u' ') + track.artist + QChar(u' ') + track.album)
                                 .normalized(QString::NormalizationForm_C);
        if (text.contains(wanted, Qt::CaseInsensitive))
            matches.append(track);
    }
    return matches;
}

CatalogSearch *SearchController::catalog() const
{
    return m_catalog;
}

Settings *SearchController::settings() const
{
    return m_settings;
}

TrackListModel *SearchController::library() const
{
    return m_library;
}

void SearchController::setCatalog(CatalogSearch *catalog)
{
    if (m_catalog == catalog)
        return;
    m_catalog = catalog;
    emit catalogChanged();
}

void SearchController::setSettings(Settings *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    emit settingsChanged();
}

void SearchController::setLibrary(TrackListModel *library)
{
    if (m_library == library)
        return;
    m_library = library;
    emit libraryChanged();
}

void SearchController::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    // Before start only the query is stored; start then searches with it.
    if (m_started)
        restart();
}

void SearchController::clear()
{
    setQuery(QString());
}

void SearchController::toggleSource()
{
    if (m_settings)
        m_settings->setSearchSource(m_online ? localSource : onlineSource);
}

// Rebuilds the albums from the last catalog songs and returns the first exact, case-sensitive
// match's artwork, limited to web addresses; no match gives an empty address.
QUrl SearchController::albumArtwork(const QString &album, const QString &artist) const
{
    for (const AlbumEntry &entry : deriveAlbums(m_found)) {
        if (entry.name == album && entry.artist == artist)
            return PictureAddress::shown(entry.track.artworkURL);
    }
    return {};
}

void SearchController::classBegin()
{
}

void SearchController::componentComplete()
{
    start();
}

// Connections are made only here, to the settings and library set at this moment.
void SearchController::start()
{
    m_started = true;
    if (m_settings) {
        m_online = m_settings->searchSource() == onlineSource;
        connect(m_settings, &Settings::searchSourceChanged, this, &SearchController::sourceChanged);
    }
    if (m_library) {
        const auto follow = [this] { updateLocalResults(); };
        connect(m_library, &QAbstractItemModel::modelReset, this, follow);
        connect(m_library, &QAbstractItemModel::rowsInserted, this, follow);
        connect(m_library, &QAbstractItemModel::rowsRemoved, this, follow);
        connect(m_library, &QAbstractItemModel::rowsMoved, this, follow);
        connect(m_library, &QAbstractItemModel::dataChanged, this, follow);
    }
    emit onlineChanged();
    restart();
}

void SearchController::sourceChanged()
{
    // onlineChanged fires only on a real change of source, but restart runs on every source
    // signal.
    const bool online = m_settings->searchSource() == onlineSource;
    if (online != m_online) {
        m_online = online;
        emit onlineChanged();
    }
    // A run for the other source ends here; a local search clears what the catalog found.
    restart();
}

void SearchController::supersede()
{
    // A raised generation makes any run still waiting discard its result on resume, even one whose
    // request already finished.
    ++m_generation;
    if (m_cancel) {
        m_cancel->cancel();
        m_cancel.reset();
    }
}

void SearchController::restart()
{
    supersede();
    updateLocalResults();
    const QString trimmed = m_query.trimmed();
    // A blank query, the local source or no catalog empties the online results and clears loading
    // and error at once, with no request; "  " trims to empty and sends nothing.
    if (trimmed.isEmpty() || !m_online || !m_catalog) {
        showFound({}, {});
        setError(std::nullopt);
        setLoading(false);
        updateState();
        return;
    }
    m_cancel = std::make_shared<CancelToken>();
    // The task is not awaited; it reports back only through the setters.
    run(m_generation, trimmed, m_cancel);
    updateState();
}

QCoro::Task<> SearchController::run(quint64 generation, QString query, std::shared_ptr<CancelToken> cancel)
{
    QPointer<SearchController> self(this);
    // A newer keystroke during the debounce raises the generation, so this run ends on resume.
    auto settling = m_debounce.settle();
    co_await std::move(settling);
    if (!self || generation != m_generation || !m_catalog)
        co_return;

    setLoading(true);
    setError(std::nullopt);
    updateState();

    // A failed half is no list; it is not an error of its own.
    auto songsRequest = searchOrEmpty(m_catalog->search(query, cancel), QStringLiteral("Song search"), cancel);
    auto artistsRequest =
        searchOrEmpty(m_catalog->artistSuggestions(query, cancel), QStringLiteral("Artist search"), cancel);
    // Both requests are created before either is awaited, so they are in flight together.
    const std::optional<QList<Track>> songs = co_await std::move(songsRequest);
    const std::optional<QList<ArtistSuggestion>> artists = co_await std::move(artistsRequest);
    if (!self || generation != m_generation)
        co_return;

    m_cancel.reset();
    showFound(songs.value_or(QList<Track>()), artists.value_or(QList<ArtistSuggestion>()));
    // Only when neither half answered is the connection to blame; empty answers found nothing.
    setError(!songs && !artists ? std::optional<QString>(connectionMessage) : std::nullopt);
    setLoading(false);
    updateState();
}

void SearchController::showFound(const QList<Track> &tracks, const QList<ArtistSuggestion> &artists)
{
    m_found = tracks;
    m_results->setTracks(tracks);
    // Artists and albums are cut to shownArtists and shownAlbums entries; songs are kept in full.
    m_artists->setArtists(artists.mid(0, shownArtists));
    m_albums->setAlbums(deriveAlbums(tracks).mid(0, shownAlbums));
}

void SearchController::updateLocalResults()
{
    // Local matching uses the untrimmed query, unlike the online path.
    m_localResults->setTracks(m_library ? localMatches(m_library->tracks(), m_query) : QList<Track>());
    updateState();
}

void SearchController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void SearchController::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void SearchController::updateState()
{
    // Order: loading, then failure, then an empty query's Explore, then no rows in the active
    // source's model. A query of only spaces is not empty here, so online it shows NoResults
    // rather than Explore.
    ContentState state = ContentState::Results;
    if (m_loading)
        state = ContentState::Searching;
    else if (m_error)
        state = ContentState::Failure;
    else if (m_query.isEmpty())
        state = ContentState::Explore;
    else if ((m_online ? m_results : m_localResults)->rowCount() == 0)
        state = ContentState::NoResults;
    if (state == m_state)
        return;
    m_state = state;
    emit contentStateChanged();
}
