#include "ui/viewmodels/HomeFeedController.h"

#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "library/HistoryStore.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/CatalogService.h"
#include "catalog/TrackListModel.h"
#include "platform/UuidText.h"
#include "ui/models/ArtistSectionListModel.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

const QString HomeFeedController::fallbackQuickPickQuery = QStringLiteral("Música México éxitos");
const QString HomeFeedController::newReleasesQuery = QStringLiteral("Nuevos lanzamientos música México");
const QString HomeFeedController::popularPlaylistsQuery = QStringLiteral("Playlists populares música México");

namespace {

// A failed search counts as one that found nothing.
QCoro::Task<QList<Track>> searchOrNothing(HomeFeedController::Search search, QString query)
{
    try {
        auto searching = search(std::move(query));
        co_return co_await std::move(searching);
    } catch (...) {
        co_return QList<Track>();
    }
}

struct FinishedSection
{
    qsizetype finishedAs;
    ArtistHomeSection section;
};

QCoro::Task<std::optional<FinishedSection>> artistSection(HomeFeedController::Search search, QString artist,
                                                          std::shared_ptr<qsizetype> finishCount)
{
    auto searching = searchOrNothing(std::move(search), artist);
    const QList<Track> tracks = co_await std::move(searching);
    if (tracks.isEmpty())
        co_return std::nullopt;
    co_return FinishedSection{(*finishCount)++, {artist, tracks.first(std::min(tracks.size(),
                                                                          HomeFeedController::sectionTrackLimit))}};
}

QList<Track> prefix(const QList<Track> &tracks, qsizetype limit)
{
    return tracks.first(std::min(tracks.size(), limit));
}

// One per application, living as long as it does.
HomeFeedController::Kept keptFor(ZeduZizuzApp *app)
{
    static const char *const name = "zzHomeFeedKept";
    const QVariant held = app->property(name);
    if (held.canConvert<HomeFeedController::Kept>())
        return held.value<HomeFeedController::Kept>();
    auto kept = std::make_shared<std::optional<HomeFeedController::Found>>();
    app->setProperty(name, QVariant::fromValue(kept));
    return kept;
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
}

HomeFeedController::~HomeFeedController() = default;

QString HomeFeedController::homeLoadKey(const std::optional<QUuid> &userID, const QList<PreferredArtist> &artists)
{
    QStringList ids;
    ids.reserve(artists.size());
    for (const PreferredArtist &artist : artists)
        ids.append(artist.id);
    return (userID ? UuidText::format(*userID) : QStringLiteral("guest")) + QLatin1Char('|') + ids.join(QLatin1Char(','));
}

QString HomeFeedController::greeting(const QDateTime &now, const std::optional<QString> &email)
{
    const int hour = now.toLocalTime().time().hour();
    QString text = hour < 12   ? QStringLiteral("¡Buenos días")
                   : hour < 20 ? QStringLiteral("¡Buenas tardes")
                               : QStringLiteral("¡Buenas noches");
    if (email) {
        const QString name = email->section(QLatin1Char('@'), 0, 0);
        if (!name.isEmpty())
            text += QStringLiteral(", ") + name;
    }
    return text + QLatin1Char('!');
}

QList<Track> HomeFeedController::continueListening(const QList<Track> &history, const QList<Track> &quickPicks)
{
    return prefix(history.isEmpty() ? quickPicks : history, continueListeningLimit);
}

QList<PreferredArtist> HomeFeedController::pickArtists(QList<PreferredArtist> artists, const RandomIndex &randomIndex)
{
    for (qsizetype i = artists.size() - 1; i > 0; --i)
        artists.swapItemsAt(i, randomIndex(i + 1));
    return artists.first(std::min(artists.size(), maximumArtistSections));
}

void HomeFeedController::setApp(ZeduZizuzApp *app)
{
    if (app == m_app)
        return;
    for (const auto &connection : std::as_const(m_appConnections))
        disconnect(connection);
    m_appConnections.clear();
    m_app = app;
    m_sources = {};
    if (app) {
        // The application outlives every screen, and so its catalog and stores outlive the feed's loads.
        const CatalogService *catalog = &app->catalog();
        AccountStore *account = app->account();
        CloudSyncStore *cloud = app->cloudSync();
        HistoryStore *history = app->history();
        m_sources.search = [catalog](QString query) { return catalog->search(std::move(query)); };
        m_sources.session = [account] { return account->session(); };
        m_sources.preferredArtists = [cloud] { return cloud->preferredArtists(); };
        m_sources.history = [history] { return history->tracks(); };
        m_sources.randomIndex = [](qsizetype bound) { return qsizetype(QRandomGenerator::global()->bounded(qint64(bound))); };
        m_sources.clock = [] { return QDateTime::currentDateTime(); };
        m_sources.kept = keptFor(app);
        m_appConnections = {
            connect(account, &AccountStore::sessionChanged, this, &HomeFeedController::sourcesChanged),
            connect(cloud, &CloudSyncStore::preferredArtistsChanged, this, &HomeFeedController::sourcesChanged),
            connect(history, &HistoryStore::tracksChanged, this, &HomeFeedController::sourcesChanged),
        };
    }
    emit appChanged();
    sourcesChanged();
}

void HomeFeedController::setClock(Clock clock)
{
    m_sources.clock = std::move(clock);
    emit greetingChanged();
}

QString HomeFeedController::greeting() const
{
    if (!m_sources.clock)
        return greeting(QDateTime::currentDateTime(), std::nullopt);
    const auto session = m_sources.session ? m_sources.session() : std::nullopt;
    return greeting(m_sources.clock(), session ? std::optional<QString>(session->email) : std::nullopt);
}

bool HomeFeedController::showsCarouselPlaceholder() const
{
    return m_showsPlaceholder;
}

void HomeFeedController::componentComplete()
{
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
    if (!m_complete || !m_sources.search)
        return;
    const QString key =
        homeLoadKey(userID(), m_sources.preferredArtists ? m_sources.preferredArtists() : QList<PreferredArtist>());
    if (key == m_loadKey)
        return;
    m_loadKey = key;
    ++m_generation;
    if (m_sources.kept && *m_sources.kept && (*m_sources.kept)->key == key) {
        show(**m_sources.kept);
        return;
    }
    load(m_generation);
}

void HomeFeedController::show(const Found &found)
{
    setQuickPicks(prefix(found.quickPicks, quickPickLimit));
    m_newReleases->setTracks(prefix(found.newReleases, releaseLimit));
    m_popularPlaylists->setTracks(prefix(found.popularPlaylists, playlistLimit));
    m_personalized->setSections(found.sections);
    setLoading(false);
    emit loaded();
}

QCoro::Task<> HomeFeedController::load(quint64 generation)
{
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
    const Search search = m_sources.search;
    auto quickPicks = searchOrNothing(search, quickQuery);
    auto newReleases = searchOrNothing(search, newReleasesQuery);
    auto popularPlaylists = searchOrNothing(search, popularPlaylistsQuery);
    auto finishCount = std::make_shared<qsizetype>(0);
    std::vector<QCoro::Task<std::optional<FinishedSection>>> children;
    for (const QString &name : std::as_const(names))
        children.push_back(artistSection(search, name, finishCount));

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
    if (self->m_sources.kept
        && !(quickResult.isEmpty() && releaseResult.isEmpty() && playlistResult.isEmpty() && sections.isEmpty()))
        *self->m_sources.kept = Found{self->m_loadKey, quickResult, releaseResult, playlistResult, sections};
    self->setLoading(false);
    emit self->loaded();
}

void HomeFeedController::setLoading(bool loading)
{
    if (loading != m_loading) {
        m_loading = loading;
        emit loadingChanged();
    }
    updatePlaceholder();
}

void HomeFeedController::setQuickPicks(const QList<Track> &tracks)
{
    m_quickPicks->setTracks(tracks);
    m_carousel->setTracks(prefix(tracks, carouselLimit));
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
    const bool shows = m_loading && m_quickPicks->tracks().isEmpty();
    if (shows == m_showsPlaceholder)
        return;
    m_showsPlaceholder = shows;
    emit showsCarouselPlaceholderChanged();
}
