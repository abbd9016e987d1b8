/*
 * Builds the home feed: a greeting, quick picks with a carousel cut from them, per-artist
 * sections, continue listening, new releases and popular playlists, each exposed as a list model.
 * Every change of catalog, account, cloud sync, history or memory goes through sourcesChanged().
 * It recomputes a load key from the user and the preferred artists. A new key bumps a generation
 * counter and then either shows a remembered result from the memory or starts load(). load() runs
 * all searches side by side and writes only while its generation is still current, so a late older
 * load never overwrites a newer one.
 */
#include "ui/viewmodels/HomeFeedController.h"

#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "catalog/CatalogSearch.h"
#include "catalog/TrackListModel.h"
#include "library/HistoryStore.h"
#include "platform/UuidText.h"
#include "ui/models/ArtistSectionListModel.h"
#include "ui/viewmodels/SearchOrEmpty.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

const QString HomeFeedController::fallbackQuickPickQuery = QStringLiteral("Música México éxitos");
const QString HomeFeedController::newReleasesQuery = QStringLiteral("Nuevos lanzamientos música México");
const QString HomeFeedController::popularPlaylistsQuery = QStringLiteral("Playlists populares música México");

namespace {

// A failed search counts as one that found nothing. The feed's searches run to their end: a newer load
// only keeps them from writing.
QCoro::Task<QList<Track>> searchOrNothing(CatalogSearch *catalog, QString query, QString what)
{
    // value_or turns a failed search, an empty optional, into an empty list.
    auto searching = searchOrEmpty(catalog->search(std::move(query), {}), std::move(what));
    co_return (co_await std::move(searching)).value_or(QList<Track>());
}

struct FinishedSection
{
    // The place in which this section's search finished among the searches that found tracks.
    qsizetype finishedAs;
    ArtistHomeSection section;
};

QCoro::Task<std::optional<FinishedSection>> artistSection(CatalogSearch *catalog, QString artist,
                                                          std::shared_ptr<qsizetype> finishCount)
{
    auto searching = searchOrNothing(catalog, artist, QStringLiteral("Home artist section search"));
    const QList<Track> tracks = co_await std::move(searching);
    if (tracks.isEmpty())
        co_return std::nullopt;
    // The shared counter is bumped only by searches that found tracks, each when it resumes. If
    // the second artist's search ends first, it gets 0. Each section keeps at most
    // sectionTrackLimit tracks.
    co_return FinishedSection{(*finishCount)++, {artist, tracks.first(std::min(tracks.size(),
                                                                          HomeFeedController::sectionTrackLimit))}};
}

QList<Track> prefix(const QList<Track> &tracks, qsizetype limit)
{
    // The min keeps the count within the list: 3 tracks with limit 10 return all 3.
    return tracks.first(std::min(tracks.size(), limit));
}

} // namespace

HomeFeedController::HomeFeedController(QObject *parent)
    : HomeFeedController(Sources{}, parent)
{
}

HomeFeedController::HomeFeedController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_quickPicks(new TrackListModel(this))
    , m_carousel(new TrackListModel(this))
    , m_personalized(new ArtistSectionListModel(this))
    , m_continueListening(new TrackListModel(this))
    , m_newReleases(new TrackListModel(this))
    , m_popularPlaylists(new TrackListModel(this))
{
    // The default randomness and clock are used only when the given Sources leave them empty, so
    // tests can pass fixed ones.
    if (!m_sources.randomIndex)
        m_sources.randomIndex = [](qsizetype bound) { return qsizetype(QRandomGenerator::global()->bounded(qint64(bound))); };
    if (!m_sources.clock)
        m_sources.clock = [] { return QDateTime::currentDateTime(); };
}

HomeFeedController::~HomeFeedController() = default;

QString HomeFeedController::homeLoadKey(const std::optional<QUuid> &userID, const QList<PreferredArtist> &artists)
{
    QStringList ids;
    ids.reserve(artists.size());
    for (const PreferredArtist &artist : artists)
        ids.append(artist.id);
    // Example: a user with artists a and b gives "<uuid>|a,b", and a guest with none gives
    // "guest|". The ids are joined in order, so reordered artists make a new key.
    return (userID ? UuidText::format(*userID) : QStringLiteral("guest")) + QLatin1Char('|') + ids.join(QLatin1Char(','));
}

QString HomeFeedController::greeting(const QDateTime &now, const std::optional<QString> &email)
{
    // Hours 0–11 give "Buenos días", 12–19 give "Buenas tardes" and 20–23 give "Buenas noches", so
    // 19:59 is still afternoon.
    const int hour = now.toLocalTime().time().hour();
    QString text = hour < 12   ? QStringLiteral("¡Buenos días")
                   : hour < 20 ? QStringLiteral("¡Buenas tardes")
                               : QStringLiteral("¡Buenas noches");
    if (email) {
        // Takes the text before the first '@'. An email beginning with '@' adds no name, leaving
        // e.g. "¡Buenos días!".
        const QString name = email->section(QLatin1Char('@'), 0, 0);
        if (!name.isEmpty())
            text += QStringLiteral(", ") + name;
    }
    return text + QLatin1Char('!');
}

QList<Track> HomeFeedController::continueListening(const QList<Track> &history, const QList<Track> &quickPicks)
{
    // History wins whenever it has any track; only an empty history falls back to the quick picks.
    return prefix(history.isEmpty() ? quickPicks : history, continueListeningLimit);
}

QList<PreferredArtist> HomeFeedController::pickArtists(QList<PreferredArtist> artists, const RandomIndex &randomIndex)
{
    // Shuffles from the end: each index i swaps with randomIndex(i + 1), a value in [0, i] for the
    // default source. The first maximumArtistSections of the result are kept.
    for (qsizetype i = artists.size() - 1; i > 0; --i)
        artists.swapItemsAt(i, randomIndex(i + 1));
    return artists.first(std::min(artists.size(), maximumArtistSections));
}

CatalogSearch *HomeFeedController::catalog() const
{
    return m_catalog;
}

AccountStore *HomeFeedController::account() const
{
    return m_account;
}

CloudSyncStore *HomeFeedController::cloudSync() const
{
    return m_cloudSync;
}

HistoryStore *HomeFeedController::history() const
{
    return m_history;
}

HomeFeedMemory *HomeFeedController::memory() const
{
    return m_memory;
}

void HomeFeedController::setCatalog(CatalogSearch *catalog)
{
    if (catalog == m_catalog)
        return;
    m_catalog = catalog;
    emit catalogChanged();
    // The load key ignores the catalog. Once a load has run, swapping the catalog alone starts no
    // new search.
    sourcesChanged();
}

// The stores outlive every screen; the pointers are checked all the same, as a store may go first at exit.
void HomeFeedController::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    // Stops watching the previous store before the pointer is replaced.
    disconnect(m_accountWatch);
    m_account = account;
    m_sources.session = [store = m_account] { return store ? store->session() : std::nullopt; };
    if (account)
        m_accountWatch = connect(account, &AccountStore::sessionChanged, this, &HomeFeedController::sourcesChanged);
    emit accountChanged();
    sourcesChanged();
}

void HomeFeedController::setCloudSync(CloudSyncStore *cloudSync)
{
    if (cloudSync == m_cloudSync)
        return;
    disconnect(m_cloudSyncWatch);
    m_cloudSync = cloudSync;
    m_sources.preferredArtists = [store = m_cloudSync] { return store ? store->preferredArtists() : QList<PreferredArtist>(); };
    if (cloudSync)
        m_cloudSyncWatch = connect(cloudSync, &CloudSyncStore::preferredArtistsChanged, this,
                                   &HomeFeedController::sourcesChanged);
    emit cloudSyncChanged();
    sourcesChanged();
}

void HomeFeedController::setHistory(HistoryStore *history)
{
    if (history == m_history)
        return;
    disconnect(m_historyWatch);
    m_history = history;
    m_sources.history = [store = m_history] { return store ? store->tracks() : QList<Track>(); };
    if (history)
        m_historyWatch = connect(history, &HistoryStore::tracksChanged, this, &HomeFeedController::sourcesChanged);
    emit historyChanged();
    sourcesChanged();
}

void HomeFeedController::setMemory(HomeFeedMemory *memory)
{
    if (memory == m_memory)
        return;
    m_memory = memory;
    emit memoryChanged();
    sourcesChanged();
}

void HomeFeedController::setClock(WallClock clock)
{
    m_sources.clock = std::move(clock);
    // Only the greeting depends on the clock, so nothing reloads.
    emit greetingChanged();
}

QString HomeFeedController::greeting() const
{
    const auto session = m_sources.session ? m_sources.session() : std::nullopt;
    return greeting(m_sources.clock(), session ? std::optional<QString>(session->email) : std::nullopt);
}

bool HomeFeedController::showsCarouselPlaceholder() const
{
    return m_showsPlaceholder;
}

void HomeFeedController::componentComplete()
{
    // Before this, sourcesChanged only updates the greeting and continue listening. Properties can
    // therefore be set in any order, and the first load starts here.
    m_complete = true;
    sourcesChanged();
}

std::optional<QUuid> HomeFeedController::userID() const
{
    const auto session = m_sources.session ? m_sources.session() : std::nullopt;
    if (!session || session->userID.isNull())
        return std::nullopt;
    return session->userID;
}

void HomeFeedController::sourcesChanged()
{
    emit greetingChanged();
    updateContinueListening();
    if (!m_complete || !m_catalog)
        return;
    const QString key =
        homeLoadKey(userID(), m_sources.preferredArtists ? m_sources.preferredArtists() : QList<PreferredArtist>());
    // The same user and artists start nothing, even when history or session signals fired.
    if (key == m_loadKey)
        return;
    m_loadKey = key;
    // The generation is bumped before either branch, so any load in flight stops writing,
    // including when a remembered result is shown.
    ++m_generation;
    // The remembered result is used only when its key matches exactly.
    if (m_memory && m_memory->found() && m_memory->found()->key == key) {
        show(*m_memory->found());
        return;
    }
    load(m_generation);
}

void HomeFeedController::show(const Found &found)
{
    // Remembered lists are stored uncut, so the same limits as in load apply here.
    setQuickPicks(prefix(found.quickPicks, quickPickLimit));
    m_newReleases->setTracks(prefix(found.newReleases, releaseLimit));
    m_popularPlaylists->setTracks(prefix(found.popularPlaylists, playlistLimit));
    m_personalized->setSections(found.sections);
    setLoading(false);
    emit loaded();
}

QCoro::Task<> HomeFeedController::load(quint64 generation)
{
    // The QPointer detects destruction while suspended; each write after an await checks it first.
    QPointer<HomeFeedController> self(this);
    setLoading(true);
    const QList<PreferredArtist> picked = pickArtists(
        m_sources.preferredArtists ? m_sources.preferredArtists() : QList<PreferredArtist>(), m_sources.randomIndex);
    QStringList names;
    for (const PreferredArtist &artist : picked)
        names.append(artist.name);
    QString quickQuery = names.join(QLatin1Char(' '));
    if (quickQuery.isEmpty())
        quickQuery = fallbackQuickPickQuery;

    // Every search starts here, side by side; the results are written in a fixed order below.
    CatalogSearch *catalog = m_catalog;
    auto quickPicks = searchOrNothing(catalog, quickQuery, QStringLiteral("Home quick picks search"));
    auto newReleases = searchOrNothing(catalog, newReleasesQuery, QStringLiteral("Home new releases search"));
    auto popularPlaylists =
        searchOrNothing(catalog, popularPlaylistsQuery, QStringLiteral("Home popular playlists search"));
    auto finishCount = std::make_shared<qsizetype>(0);
    std::vector<QCoro::Task<std::optional<FinishedSection>>> children;
    for (const QString &name : std::as_const(names))
        children.push_back(artistSection(catalog, name, finishCount));

    std::vector<FinishedSection> finished;
    for (auto &child : children) {
        if (auto section = co_await std::move(child))
            finished.push_back(std::move(*section));
    }
    // Sections come in the picked order; two of one name stay in the order their searches finished.
    std::sort(finished.begin(), finished.end(),
              [](const FinishedSection &a, const FinishedSection &b) { return a.finishedAs < b.finishedAs; });
    const auto position = [&names](const ArtistHomeSection &section) {
        return std::max(qsizetype(0), names.indexOf(section.artist));
    };
    std::stable_sort(finished.begin(), finished.end(), [&position](const FinishedSection &a, const FinishedSection &b) {
        return position(a.section) < position(b.section);
    });
    QList<ArtistHomeSection> sections;
    for (FinishedSection &entry : finished)
        sections.append(std::move(entry.section));

    // Results are written in a fixed order: quick picks, releases, then playlists with sections.
    // Each step checks the generation, so a stale load stops at its first check.
    const QList<Track> quickResult = co_await std::move(quickPicks);
    if (!self || !self->isCurrent(generation))
        co_return;
    self->setQuickPicks(prefix(quickResult, quickPickLimit));

    const QList<Track> releaseResult = co_await std::move(newReleases);
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_newReleases->setTracks(prefix(releaseResult, releaseLimit));

    const QList<Track> playlistResult = co_await std::move(popularPlaylists);
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_popularPlaylists->setTracks(prefix(playlistResult, playlistLimit));
    self->m_personalized->setSections(sections);
    // Uncut results are remembered only when at least one of the four lists is non-empty, so a
    // wholly failed load is not kept. m_loadKey still equals this load's key, because a new key
    // would have bumped the generation.
    if (self->m_memory
        && !(quickResult.isEmpty() && releaseResult.isEmpty() && playlistResult.isEmpty() && sections.isEmpty()))
        self->m_memory->keep(Found{self->m_loadKey, quickResult, releaseResult, playlistResult, sections});
    self->setLoading(false);
    emit self->loaded();
}

void HomeFeedController::setLoading(bool loading)
{
    if (loading != m_loading) {
        m_loading = loading;
        emit loadingChanged();
    }
    // The placeholder depends on the loading flag, so it is re-evaluated even when the flag is
    // unchanged.
    updatePlaceholder();
}

void HomeFeedController::setQuickPicks(const QList<Track> &tracks)
{
    m_quickPicks->setTracks(tracks);
    m_carousel->setTracks(prefix(tracks, carouselLimit));
    // Continue listening can fall back to quick picks, so it is rebuilt whenever they change.
    updateContinueListening();
    updatePlaceholder();
}

void HomeFeedController::updateContinueListening()
{
    m_continueListening->setTracks(
        continueListening(m_sources.history ? m_sources.history() : QList<Track>(), m_quickPicks->tracks()));
}

void HomeFeedController::updatePlaceholder()
{
    // The placeholder shows only while loading with no quick picks. Quick picks from an earlier or
    // remembered load keep the carousel shown during a reload.
    const bool shows = m_loading && m_quickPicks->tracks().isEmpty();
    if (shows == m_showsPlaceholder)
        return;
    m_showsPlaceholder = shows;
    emit showsCarouselPlaceholderChanged();
}
