#include "session/RootTasks.h"
#include "session/UpdatePrompt.h"

#include "AccountHarness.h"
#include "AudioFixtures.h"
#include "FakeBackend.h"
#include "FakeHttpServer.h"
#include "ManualClock.h"
#include "PlayerHarness.h"
#include "Settle.h"
#include "TestCertificate.h"
#include "TestMain.h"
#include "TestTracks.h"
#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "library/FennPlaylist.h"
#include "library/HistoryStore.h"
#include "library/PlaylistStore.h"
#include "catalog/CatalogService.h"
#include "platform/Defaults.h"
#include "platform/RecordFolder.h"
#include "platform/NetworkPath.h"
#include "platform/Settings.h"
#include "platform/UuidText.h"
#include "together/VedozAzozuverStore.h"
#include "updater/UpdateStore.h"
#include "updater/Updater.h"
#include "updater/UpdaterSystem.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString releasesPath = QStringLiteral("/api/ota/linux/releases");

class StillNetworkPath : public NetworkPath
{
public:
    void start() override {}
};

QByteArray tracksJson(const QList<Track> &tracks)
{
    return QJsonDocument(Track::listToJson(tracks)).toJson(QJsonDocument::Compact);
}

Track song(const QString &title, const QUrl &url, std::optional<QString> cloudID = std::nullopt)
{
    return testTrack({.url = url, .title = title, .cloudID = std::move(cloudID)});
}

QStringList titles(const QList<Track> &tracks)
{
    QStringList list;
    for (const Track &track : tracks)
        list.append(track.title);
    return list;
}

} // namespace

// The root view's work over real stores: the account, the cloud lists and the presence on the fake backend,
// the update store on a fake release service, per-user records in defaults of the test's own, the player on
// the real media engine with local files, and the loops on a clock the test moves.
class tst_RootTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startRunsEachLoopOnItsInterval();
    void signingOutEndsSyncAndMaintenance();
    void signingInSyncsSwitchesAndMaintainsLater();
    void tokenRefreshRestartsSyncAndPresenceTogether();
    void updateCheckEveryThreeHours();
    void activationRunsInOrder();
    void historyRecordsNewTrackIdentities();
    void historyNotRecordedWhilePaused();
    void stopLeavesTheSessionAndCallsOffEveryLoop();
    void updatePromptClosesByDismissing_data();
    void updatePromptClosesByDismissing();

private:
    void makeTasks();
    void signIn();
    // Waits until the loops have set exactly these alarms (seconds from the clock's origin).
    bool settlesOn(const QList<qint64> &deadlines);
    int presenceReports() const { return m_account.backend.count(FakeBackend::presenceUpsert); }
    int syncs() const { return m_account.backend.count(FakeBackend::favoritesRead); }
    int profileReads() const { return m_account.backend.count(FakeBackend::profilesRead); }
    int releaseChecks() const;
    // Runs what is queued, then tells whether a request of the stores is still unanswered.
    bool requestsOut();
    std::optional<bool> lastAppActive() const;

    QTemporaryDir m_files;
    QString m_song;
    QString m_otherSong;
    TestCertificate m_certificate;
    AccountHarness m_account;
    std::unique_ptr<FakeHttpServer> m_releases;
    std::shared_ptr<ManualClock> m_clock;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<RecordFolder> m_records;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<PlayerHarness> m_player;
    std::unique_ptr<AccountStore> m_accountStore;
    std::unique_ptr<CloudSyncStore> m_cloud;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<PlaylistStore> m_playlists;
    std::unique_ptr<DownloadStore> m_downloads;
    std::unique_ptr<VedozAzozuverStore> m_together;
    std::unique_ptr<UpdateStore> m_updates;
    std::unique_ptr<RootTasks> m_tasks;
    QStringList m_sequence; // the requests to either fake, in the order they came
};

void tst_RootTasks::initTestCase()
{
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=false");
    QVERIFY(m_files.isValid());
    m_song = m_files.filePath(QStringLiteral("cancion.wav"));
    QVERIFY(AudioFixtures::write(m_song, AudioFixtures::Format::Wav, 5));
    m_otherSong = m_files.filePath(QStringLiteral("otra.wav"));
    QVERIFY(AudioFixtures::write(m_otherSong, AudioFixtures::Format::Wav, 5));
    connect(&m_account.backend.server(), &FakeHttpServer::requestReceived, this,
            [this](const RecordedRequest &request) { m_sequence.append(QString::fromLatin1(request.method) + u' ' + request.path); });
}

void tst_RootTasks::init()
{
    m_account.backend.reset();
    // No session kept from an earlier test.
    m_account.secrets = std::make_shared<ScriptedSecretStore>();
    m_sequence.clear();
    m_releases = std::make_unique<FakeHttpServer>(m_certificate.serverConfiguration());
    connect(m_releases.get(), &FakeHttpServer::requestReceived, this,
            [this](const RecordedRequest &request) { m_sequence.append(QString::fromLatin1(request.method) + u' ' + request.path); });
    const QJsonObject release{{"tag_name", "vV2.1.0v"},
                              {"download_url", m_releases->origin() + QStringLiteral("/files/missing.tar.gz")},
                              {"sha256", QString(64, u'a')}};
    m_releases->route(releasesPath, FakeReply::json(QJsonDocument(release).toJson(QJsonDocument::Compact)));
    m_clock = std::make_shared<ManualClock>();

    const QString folder = m_files.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_defaults = std::make_unique<Defaults>(folder + QStringLiteral("/defaults.json"));
    m_settings = std::make_unique<Settings>(*m_defaults);
    m_records = std::make_unique<RecordFolder>(folder);
    // Each owner's history holds one song of its own; the user's playlists one playlist.
    m_records->write(HistoryStore::recordPrefix + QStringLiteral("guest"),
                     tracksJson({song(QStringLiteral("Del invitado"), QUrl(QStringLiteral("https://previews.invalid/1.m4a")))}));
    m_records->write(HistoryStore::recordPrefix + UuidText::format(AccountHarness::firstUser),
                     tracksJson({song(QStringLiteral("De Ana"), QUrl::fromLocalFile(m_song))}));
    FennPlaylist playlist;
    playlist.id = QUuid::createUuid();
    playlist.name = QStringLiteral("Lista de Ana");
    m_records->write(PlaylistStore::recordPrefix + UuidText::format(AccountHarness::firstUser),
                     QJsonDocument(*FennPlaylist::listToJson({playlist})).toJson(QJsonDocument::Compact));

    m_player = std::make_unique<PlayerHarness>();
    m_accountStore = m_account.makeStore();
    QVERIFY(!m_accountStore->restoring());
    m_cloud = std::make_unique<CloudSyncStore>(m_account.client(), CatalogService(m_account.http, m_account.backend.config()));
    m_history = std::make_unique<HistoryStore>(*m_records);
    m_playlists = std::make_unique<PlaylistStore>(*m_records);
    m_downloads = std::make_unique<DownloadStore>(new StillNetworkPath, YTDLPService(*m_player->resolver->engine, m_player->cache(), *m_defaults, QStringLiteral("https://catalog.invalid")), *m_defaults, *m_records);
    m_together = std::make_unique<VedozAzozuverStore>(*m_defaults, QStringLiteral("https://catalog.invalid"));
    UpdaterSystem system = UpdaterSystem::real();
    system.tls = m_certificate.clientConfiguration();
    system.startDetached = [](const QString &, const QStringList &, const QProcessEnvironment &) { return false; };
    system.quit = [] {};
    auto clock = m_clock;
    m_updates = std::make_unique<UpdateStore>(
        Updater(m_account.http, m_releases->origin(), Updater::pinnedPublicKey(), system), *m_defaults,
        QStringLiteral("1.0.0"), [clock] { return std::chrono::steady_clock::time_point(clock->now()); },
        [](const QUrl &) { return false; });
}

void tst_RootTasks::cleanup()
{
    m_tasks.reset();
    // Requests still out land before the stores go.
    QTest::qWait(0);
    m_updates.reset();
    m_together.reset();
    m_downloads.reset();
    m_playlists.reset();
    m_history.reset();
    m_cloud.reset();
    m_accountStore.reset();
    m_player.reset();
    QCOMPARE(m_account.backend.violations(), QStringList());
}

void tst_RootTasks::makeTasks()
{
    m_tasks = std::make_unique<RootTasks>(RootTasks::Stores{*m_accountStore, *m_cloud, *m_history, *m_playlists,
                                                            *m_downloads, *m_player->player, *m_together, *m_updates},
                                          *m_settings, m_clock, false);
}

void tst_RootTasks::signIn()
{
    const FakeReply profile = FakeBackend::profileRow(std::nullopt, true);
    QVERIFY(m_account.signIn(*m_accountStore, AccountHarness::firstUser, QStringLiteral("acc-1"), QStringLiteral("ref-1"),
                             QStringLiteral("ana@example.mx"), profile));
}

bool tst_RootTasks::settlesOn(const QList<qint64> &deadlines)
{
    const bool settled = settle([&] { return m_clock->deadlines() == deadlines; }, 5000);
    if (!settled)
        qWarning() << "alarms" << m_clock->deadlines() << "expected" << deadlines;
    return settled;
}

bool tst_RootTasks::requestsOut()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    const QList<QNetworkReply *> replies = m_account.http.manager().findChildren<QNetworkReply *>();
    return std::any_of(replies.cbegin(), replies.cend(),
                       [](const QNetworkReply *reply) { return !reply->isFinished(); });
}

int tst_RootTasks::releaseChecks() const
{
    return int(std::count_if(m_releases->requests().begin(), m_releases->requests().end(),
                             [](const RecordedRequest &request) { return request.path == releasesPath; }));
}

std::optional<bool> tst_RootTasks::lastAppActive() const
{
    const auto reports = m_account.backend.requests(FakeBackend::presenceUpsert);
    if (reports.isEmpty())
        return std::nullopt;
    const QJsonDocument body = QJsonDocument::fromJson(reports.last().body);
    const QJsonObject row = body.isArray() ? body.array().first().toObject() : body.object();
    return row.value(QStringLiteral("app_active")).toBool();
}

void tst_RootTasks::startRunsEachLoopOnItsInterval()
{
    signIn();
    const int profileReadsBefore = profileReads();
    makeTasks();
    m_tasks->start();
    // Sync, presence and update check at once; maintenance only 60 s later.
    QVERIFY(settlesOn({1020, 1030, 1060, 11800}));
    QCOMPARE(syncs(), 1);
    QCOMPARE(presenceReports(), 1);
    QCOMPARE(releaseChecks(), 1);
    QCOMPARE(profileReads(), profileReadsBefore);
    // The owner switch gave the three stores the user's records.
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("De Ana")});
    QCOMPARE(m_playlists->playlists().size(), 1);

    m_clock->advance(20s);
    QVERIFY(settlesOn({1030, 1040, 1060, 11800}));
    QCOMPARE(presenceReports(), 2);
    QCOMPARE(syncs(), 1);
    m_clock->advance(10s);
    QVERIFY(settlesOn({1040, 1060, 1060, 11800}));
    QCOMPARE(syncs(), 2);
    m_clock->advance(10s);
    QVERIFY(settlesOn({1060, 1060, 1060, 11800}));
    QCOMPARE(presenceReports(), 3);
    m_clock->advance(20s);
    // Maintenance reloads the profile (the token is fresh) and sleeps again.
    QVERIFY(settlesOn({1080, 1090, 1120, 11800}));
    QCOMPARE(profileReads(), profileReadsBefore + 1);
    QCOMPARE(m_account.backend.count(FakeBackend::refreshGrant), 0);
    QCOMPARE(presenceReports(), 4);
    QCOMPARE(syncs(), 3);
    QCOMPARE(releaseChecks(), 1);
    // The window was never active.
    QCOMPARE(lastAppActive(), std::optional(false));
}

void tst_RootTasks::signingOutEndsSyncAndMaintenance()
{
    signIn();
    m_account.backend.reply(FakeBackend::favoritesRead,
                            FakeReply::json(R"([{"song_id":"abcdefghijk","title":"Favorita","artists":"Ana","thumbnail_url":null}])"));
    makeTasks();
    m_tasks->start();
    QVERIFY(settlesOn({1020, 1030, 1060, 11800}));
    QCOMPARE(m_cloud->favorites().size(), 1);
    const int syncsBefore = syncs();
    const int reportsBefore = presenceReports();

    m_clock->advance(5s);
    m_accountStore->signOut();
    // Sync ran once without a session (emptying the lists) and ended; maintenance ended without a call;
    // presence restarted and goes on.
    QVERIFY(settlesOn({1025, 11800}));
    QCOMPARE(m_cloud->favorites().size(), 0);
    QCOMPARE(m_cloud->favoriteIDs().size(), 0);
    QCOMPARE(syncs(), syncsBefore);
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("Del invitado")});
    QCOMPARE(m_playlists->playlists().size(), 0);

    const int profileReadsBefore = profileReads();
    m_clock->advance(60s);
    QVERIFY(settlesOn({1085, 11800}));
    QCOMPARE(presenceReports(), reportsBefore);
    QCOMPARE(profileReads(), profileReadsBefore);
    QCOMPARE(syncs(), syncsBefore);
}

void tst_RootTasks::signingInSyncsSwitchesAndMaintainsLater()
{
    makeTasks();
    m_tasks->start();
    // A guest: the sync empties, maintenance does not start, presence sleeps.
    QVERIFY(settlesOn({1020, 11800}));
    QCOMPARE(syncs(), 0);
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("Del invitado")});

    m_clock->advance(7s);
    signIn();
    const int profileReadsAfterSignIn = profileReads();
    QVERIFY(settlesOn({1027, 1037, 1067, 11800}));
    QCOMPARE(syncs(), 1);
    QCOMPARE(presenceReports(), 1);
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("De Ana")});
    QCOMPARE(m_playlists->playlists().size(), 1);

    // The first maintenance comes 60 s after the sign-in.
    m_clock->advance(20s);
    QVERIFY(settlesOn({1037, 1047, 1067, 11800}));
    m_clock->advance(10s);
    QVERIFY(settlesOn({1047, 1067, 1067, 11800}));
    m_clock->advance(10s);
    QVERIFY(settlesOn({1067, 1067, 1067, 11800}));
    m_clock->advance(19s);
    QCOMPARE(profileReads(), profileReadsAfterSignIn);
    m_clock->advance(1s);
    QVERIFY(settlesOn({1087, 1097, 1127, 11800}));
    QCOMPARE(profileReads(), profileReadsAfterSignIn + 1);
}

void tst_RootTasks::tokenRefreshRestartsSyncAndPresenceTogether()
{
    signIn();
    makeTasks();
    m_tasks->start();
    QVERIFY(settlesOn({1020, 1030, 1060, 11800}));
    m_clock->advance(20s);
    QVERIFY(settlesOn({1030, 1040, 1060, 11800}));
    m_clock->advance(10s);
    QVERIFY(settlesOn({1040, 1060, 1060, 11800}));
    m_clock->advance(10s);
    QVERIFY(settlesOn({1060, 1060, 1060, 11800}));
    QCOMPARE(syncs(), 2);
    QCOMPARE(presenceReports(), 3);

    // The token is old by now: the maintenance at 60 s renews it.
    m_account.advance(AccountStore::refreshAge);
    m_account.backend.reply(FakeBackend::refreshGrant,
                            FakeBackend::session("acc-2", "ref-2", AccountHarness::firstUser, "ana@example.mx"));
    m_clock->advance(20s);
    // Besides the loops' own calls at 60 s, a sync and a report follow the new token at once; both restart
    // their sleeps from there, while maintenance keeps its rhythm.
    QVERIFY(settlesOn({1080, 1090, 1120, 11800}));
    QCOMPARE(m_account.backend.count(FakeBackend::refreshGrant), 1);
    QCOMPARE(m_accountStore->session()->accessToken, QStringLiteral("acc-2"));
    QCOMPARE(syncs(), 4);
    QCOMPARE(presenceReports(), 5);
    QCOMPARE(m_account.backend.requests(FakeBackend::favoritesRead).last().header("Authorization"),
             QByteArray("Bearer acc-2"));
    QCOMPARE(m_account.backend.requests(FakeBackend::presenceUpsert).last().header("Authorization"),
             QByteArray("Bearer acc-2"));
}

void tst_RootTasks::updateCheckEveryThreeHours()
{
    // Signed out, only presence (without requests) and the update check keep sleeping.
    makeTasks();
    m_tasks->start();
    QVERIFY(settlesOn({1020, 11800}));
    QCOMPARE(releaseChecks(), 1);
    // One step per report: each sleep starts when its report is done.
    for (qint64 at = 1020; at < 11800; at += 20) {
        m_clock->advance(20s);
        QVERIFY(settlesOn({at + 20, 11800}));
    }
    QCOMPARE(releaseChecks(), 1);
    m_clock->advance(19s);
    QVERIFY(settlesOn({11800, 11800}));
    QCOMPARE(releaseChecks(), 1);
    m_clock->advance(1s);
    QVERIFY(settlesOn({11820, 22600}));
    QCOMPARE(releaseChecks(), 2);
    QCOMPARE(presenceReports(), 0);
}

void tst_RootTasks::activationRunsInOrder()
{
    signIn();
    makeTasks();
    m_tasks->start();
    QVERIFY(settlesOn({1020, 1030, 1060, 11800}));
    // The state at start is no change; nor is the same state again.
    m_tasks->setApplicationActive(false);
    QCOMPARE(lastAppActive(), std::optional(false));
    const int reports = presenceReports();

    // Past the update store's 10 s between checks, so that the activation's check goes out.
    m_clock->advance(11s);
    m_sequence.clear();
    m_tasks->setApplicationState(Qt::ApplicationActive);
    QVERIFY(m_tasks->applicationActive());
    SETTLE_COMPARE(presenceReports(), reports + 1);
    QCOMPARE(m_sequence, (QStringList{"GET /rest/v1/profiles", QStringLiteral("GET ") + releasesPath, "POST /rest/v1/app_presence"}));
    QCOMPARE(lastAppActive(), std::optional(true));

    // The presence loop reads the phase when it reports.
    m_clock->advance(9s);
    SETTLE_COMPARE(presenceReports(), reports + 2);
    QCOMPARE(lastAppActive(), std::optional(true));

    // Anything but active reports at once, and nothing else.
    m_sequence.clear();
    m_tasks->setApplicationState(Qt::ApplicationHidden);
    SETTLE_COMPARE(presenceReports(), reports + 3);
    QCOMPARE(m_sequence, QStringList{"POST /rest/v1/app_presence"});
    QCOMPARE(lastAppActive(), std::optional(false));
    SETTLE_VERIFY(!requestsOut());
    m_tasks->setApplicationState(Qt::ApplicationInactive);
    // A report made now would still be out, or already counted.
    QVERIFY(!requestsOut());
    QCOMPARE(presenceReports(), reports + 3);
}

void tst_RootTasks::historyRecordsNewTrackIdentities()
{
    MusicPlayer &player = *m_player->player;
    const Track first = song(QStringLiteral("Primera"), QUrl::fromLocalFile(m_song));
    const Track second = song(QStringLiteral("Segunda"), QUrl::fromLocalFile(m_otherSong));
    // Playing before the view appears is the first appearance's track, not a change.
    player.play(first, {first, second});
    makeTasks();
    m_tasks->start();
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("Del invitado")});

    player.play(second, {first, second});
    QCOMPARE(titles(m_history->tracks()), (QStringList{"Segunda", "Del invitado"}));
    // Stopped: no track, nothing recorded.
    player.stop();
    QVERIFY(!player.track());
    QCOMPARE(titles(m_history->tracks()), (QStringList{"Segunda", "Del invitado"}));
    // The same song under a new identity is recorded again, to the top.
    Track again = first;
    again.id = QUuid::createUuid();
    player.play(again, {again});
    QCOMPARE(titles(m_history->tracks()), (QStringList{"Primera", "Segunda", "Del invitado"}));
    player.play(second, {second});
    QCOMPARE(titles(m_history->tracks()), (QStringList{"Segunda", "Primera", "Del invitado"}));
    player.stop();
}

void tst_RootTasks::historyNotRecordedWhilePaused()
{
    MusicPlayer &player = *m_player->player;
    const Track first = song(QStringLiteral("Primera"), QUrl::fromLocalFile(m_song));
    const Track second = song(QStringLiteral("Segunda"), QUrl::fromLocalFile(m_otherSong));
    makeTasks();
    m_tasks->start();

    m_settings->setPauseListenHistory(true);
    player.play(first, {first, second});
    player.play(second, {first, second});
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("Del invitado")});
    // The guest's stored record is untouched too.
    const std::optional<QByteArray> stored = m_records->read(HistoryStore::recordPrefix + QStringLiteral("guest"));
    QVERIFY(stored);
    QCOMPARE(Track::listFromJson(QJsonDocument::fromJson(*stored).array())->size(), 1);

    // Resumed: the next new track is recorded, the one playing through the pause is not.
    m_settings->setPauseListenHistory(false);
    QCOMPARE(titles(m_history->tracks()), QStringList{QStringLiteral("Del invitado")});
    player.play(first, {first, second});
    QCOMPARE(titles(m_history->tracks()), (QStringList{"Primera", "Del invitado"}));
    player.stop();
}

void tst_RootTasks::stopLeavesTheSessionAndCallsOffEveryLoop()
{
    signIn();
    makeTasks();
    m_tasks->start();
    // Called off while the first sync, report and check are still out.
    m_together->join(QStringLiteral("no es un enlace"), QStringLiteral("Ana"), m_player->player.get());
    QCOMPARE(m_together->statusKind(), VedozAzozuverStore::StatusKind::Error);
    m_tasks->stop();
    QVERIFY(!m_tasks->started());
    QCOMPARE(m_together->statusKind(), VedozAzozuverStore::StatusKind::Idle);
    SETTLE_COMPARE(presenceReports(), 1);
    SETTLE_COMPARE(releaseChecks(), 1);
    SETTLE_COMPARE(syncs(), 1);
    SETTLE_VERIFY(!m_cloud->syncing());
    // Every answer is in and whatever the loops went on with has run: none may have set an alarm.
    SETTLE_VERIFY(!requestsOut());
    QVERIFY(!requestsOut());
    QCOMPARE(m_clock->deadlines(), QList<qint64>());

    m_clock->advance(20000s);
    m_tasks->setApplicationActive(true);
    // A request made now would still be out, or already counted below.
    QVERIFY(!requestsOut());
    QCOMPARE(m_clock->deadlines(), QList<qint64>());
    QCOMPARE(presenceReports(), 1);
    QCOMPARE(syncs(), 1);
    QCOMPARE(releaseChecks(), 1);
}

void tst_RootTasks::updatePromptClosesByDismissing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("downloads");

    QTest::newRow("Después") << "postpone" << false;
    QTest::newRow("closed by the window") << "close" << false;
    QTest::newRow("Actualizar") << "install" << true;
}

void tst_RootTasks::updatePromptClosesByDismissing()
{
    QFETCH(QString, how);
    QFETCH(bool, downloads);

    makeTasks();
    UpdatePrompt prompt(*m_updates);
    QCOMPARE(prompt.shown(), false);
    QCOMPARE(prompt.title(), QStringLiteral("Actualización disponible"));
    QSignalSpy changes(&prompt, &UpdatePrompt::changed);
    // The background check finds the release.
    m_tasks->start();
    SETTLE_VERIFY(prompt.shown());
    QVERIFY(changes.size() >= 1);
    // Every v and V at either end of "vV2.1.0v" goes.
    QCOMPARE(prompt.message(),
             QStringLiteral("ZeduZizuz 2.1.0 está disponible. Se instalará y reiniciará automáticamente."));
    // Showing it again changes nothing.
    prompt.setShown(true);
    QVERIFY(prompt.shown());

    if (how == QLatin1String("postpone"))
        prompt.postpone();
    else if (how == QLatin1String("close"))
        prompt.setShown(false);
    else
        prompt.install();
    QVERIFY(!prompt.shown());
    QCOMPARE(m_defaults->value(SettingKeys::dismissedUpdate), std::optional(QStringLiteral("2.1.0")));
    const auto downloadRequests = [this] {
        return std::count_if(m_releases->requests().begin(), m_releases->requests().end(),
                             [](const RecordedRequest &request) { return request.path == QLatin1String("/files/missing.tar.gz"); });
    };
    if (downloads) {
        SETTLE_COMPARE(downloadRequests(), 1);
        SETTLE_VERIFY(!m_updates->downloading());
        // A failed installation does not bring the prompt back for that release.
        QVERIFY(!m_updates->message().isEmpty());
        QVERIFY(!prompt.shown());
    } else {
        // A download sets the store downloading as it starts: none did, also from what the dismissal posted.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!m_updates->downloading());
        QCOMPARE(downloadRequests(), 0);
    }
}

ZZ_GUI_TEST_MAIN(tst_RootTasks)
#include "tst_RootTasks.moc"
