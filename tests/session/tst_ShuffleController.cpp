/*
 * Tests a shuffle controller that builds a pool from play history, cloud favourites and a local
 * library, picks one track with an injected random source, and hands it with a shuffled queue to a
 * play callback. init builds fresh stores over a temporary folder and two fake HTTP servers for
 * every test. fill seeds those stores, and makeController wires them, a catalog service on the
 * fake servers and a recorder into m_played. Scripted draws check pool order, duplicates and the
 * sequence of random bounds; seeded draws check uniformity; an empty pool checks the catalog
 * search fallback.
 */
#include "session/ShuffleController.h"

#include "AccountHarness.h"
#include "FakeBackend.h"
#include "FakeHttpServer.h"
#include "Settle.h"
#include "TestMain.h"
#include "TestTracks.h"
#include "account/CloudSyncStore.h"
#include "library/HistoryStore.h"
#include "catalog/MusicLibrary.h"
#include "platform/Defaults.h"
#include "platform/RecordFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Routes answered by the fake servers: the catalog server takes the search request whose JSON body
// carries the query, and the preview server takes the preview search.
const QString catalogPath = QStringLiteral("/youtubei/v1/search");
const QString previewPath = QStringLiteral("/search");
// Defaults key under which the library keeps its bookmarks; fill stores the local file's path
// under it before restoring the library.
const QString bookmarksKey = QStringLiteral("zeduzizuz.local-bookmarks");

// One call of the play callback: the track chosen and the queue passed with it.
struct Played
{
    Track track;
    QList<Track> queue;
};

// The cloud ID stays empty unless given; fill gives one to every history entry so they count as
// catalog songs.
Track song(const QString &title, const QUrl &url, std::optional<QString> cloudID = std::nullopt)
{
    return testTrack({.url = url, .title = title, .cloudID = std::move(cloudID)});
}

// Reduces tracks to titles so pools and queues compare as plain string lists.
QStringList titles(const QList<Track> &tracks)
{
    QStringList list;
    for (const Track &track : tracks)
        list.append(track.title);
    return list;
}

// Sorts a copy, so a shuffled queue can be compared with the pool as a multiset, ignoring order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Every name becomes one song result with a preview URL built from it; no names give resultCount 0
// and an empty results array.
QByteArray previewAnswer(const QStringList &names)
{
    QJsonArray results;
    for (const QString &name : names)
        results.append(QJsonObject{{"wrapperType", "track"},
                                   {"kind", "song"},
                                   {"trackName", name},
                                   {"artistName", "Intérprete"},
                                   {"collectionName", "Colección"},
                                   {"previewUrl", "https://audio.invalid/" + name + ".m4a"},
                                   {"trackTimeMillis", 201000}});
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Shuffle over the real history, cloud and library stores (the favourites from the fake backend), the
// catalog on fake servers, a scripted or seeded random source, and a recorder in place of the player.
class tst_ShuffleController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void poolKeepsOrderAndDuplicates_data();
    void poolKeepsOrderAndDuplicates();
    void pickAndQueueAreUniform();
    void emptyPoolSearchesTheCatalog_data();
    void emptyPoolSearchesTheCatalog();

private:
    std::unique_ptr<ShuffleController> makeController(ShuffleController::Random random);
    void fill(int history, bool favourites, bool local);
    // Runs what is queued, then tells whether a request is still unanswered.
    bool requestsOut();

    // Shared by all tests; each init picks new UUID names inside it, so no test reads another's
    // files.
    QTemporaryDir m_dir;
    std::unique_ptr<AccountHarness> m_harness;
    std::unique_ptr<FakeHttpServer> m_catalogServer;
    std::unique_ptr<FakeHttpServer> m_previewServer;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<RecordFolder> m_records;
    std::unique_ptr<AccountStore> m_account;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<CloudSyncStore> m_cloud;
    std::unique_ptr<MusicLibrary> m_library;
    // Every call of the play callback, in order; cleared at the start of each test.
    QList<Played> m_played;
};

void tst_ShuffleController::init()
{
    m_played.clear();
    m_harness = std::make_unique<AccountHarness>();
    m_catalogServer = std::make_unique<FakeHttpServer>();
    m_previewServer = std::make_unique<FakeHttpServer>();
    m_defaults = std::make_unique<Defaults>(m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".json"));
    m_account = m_harness->makeStore();
    m_records = std::make_unique<RecordFolder>(m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    m_history = std::make_unique<HistoryStore>(*m_records);
    // Copies the harness backend's config and points the catalog and preview origins at the fake
    // servers, so the cloud store's catalog service reaches them too.
    ServiceConfig config = m_harness->backend.config();
    config.catalogOrigin = m_catalogServer->origin();
    config.previewsOrigin = m_previewServer->origin();
    m_cloud = std::make_unique<CloudSyncStore>(m_harness->client(), CatalogService(m_harness->http, config));
    m_library = std::make_unique<MusicLibrary>(*m_defaults, bookmarksKey);
}

void tst_ShuffleController::cleanup()
{
    // The stores go first, while the harness whose client and backend they use is still alive;
    // only then are the backend's violations checked.
    m_library.reset();
    m_cloud.reset();
    m_history.reset();
    m_account.reset();
    QCOMPARE(m_harness->backend.violations(), QStringList());
}

std::unique_ptr<ShuffleController> tst_ShuffleController::makeController(ShuffleController::Random random)
{
    // A fresh config with only the two fake origins set, for the controller's own catalog service.
    ServiceConfig config;
    config.catalogOrigin = m_catalogServer->origin();
    config.previewsOrigin = m_previewServer->origin();
    // The play callback records each call instead of playing, so tests read the pick and queue
    // from m_played.
    return std::make_unique<ShuffleController>(
        ShuffleController::Sources{*m_history, *m_cloud, *m_library}, CatalogService(m_harness->http, config),
        [this](const Track &track, const QList<Track> &queue) { m_played.append({track, queue}); }, std::move(random));
}

bool tst_ShuffleController::requestsOut()
{
    // Runs pending events, then sends whatever was posted while they ran, so replies started by
    // them exist before the check.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // Replies of the harness's network manager still parented to it; any that is unfinished means
    // a request is still out.
    const QList<QNetworkReply *> replies = m_harness->http.manager().findChildren<QNetworkReply *>();
    return std::any_of(replies.cbegin(), replies.cend(),
                       [](const QNetworkReply *reply) { return !reply->isFinished(); });
}

// History "H1".."Hn" (H2 is the catalog song "cancion0002"); favourites "F1" (the same song as H2) and
// "F2"; one local file "L1".
void tst_ShuffleController::fill(int history, bool favourites, bool local)
{
    QList<Track> played;
    for (int i = 1; i <= history; ++i) {
        // Zero-padded to four digits: i = 2 gives "cancion0002", the song_id of favourite F1.
        const QString id = QStringLiteral("cancion%1").arg(i, 4, 10, QLatin1Char('0'));
        played.append(song(QStringLiteral("H%1").arg(i), QUrl(QStringLiteral("https://catalog.invalid/watch?v=") + id), id));
    }
    // History is written straight into the guest record before activate loads it, so the store
    // reads it back from the record folder.
    m_records->write(HistoryStore::recordPrefix + QStringLiteral("guest"),
                     QJsonDocument(Track::listToJson(played)).toJson(QJsonDocument::Compact));
    m_history->activate(std::nullopt);
    QCOMPARE(m_history->tracks().size(), history);

    if (favourites) {
        // Favourites need a signed-in session; the fake backend then answers the favourites read
        // with two rows.
        QVERIFY(m_harness->signIn(*m_account, AccountHarness::firstUser, QStringLiteral("acc-1"), QStringLiteral("ref-1"),
                                  QStringLiteral("ana@example.mx")));
        m_harness->backend.reply(FakeBackend::favoritesRead, FakeReply::json(R"([
            {"song_id":"cancion0002","title":"F1","artists":"Ana","thumbnail_url":null},
            {"song_id":"favorita002","title":"F2","artists":"Ana","thumbnail_url":null}])"));
        // Blocks until the sync coroutine ends so the favourites are present before any controller
        // is made.
        QCoro::waitFor(m_cloud->sync(m_account->session()));
        QCOMPARE(m_cloud->favorites().size(), 2);
    }
    if (local) {
        const QString path = m_dir.filePath(QStringLiteral("L1.wav"));
        QFile file(path);
        // The file only has to exist with a few bytes for the library to restore its bookmark as
        // one track.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4);
        file.close();
        m_defaults->setBytesList(bookmarksKey, {path.toUtf8()});
        m_library->restore();
        QCOMPARE(m_library->tracks().size(), 1);
    }
}

void tst_ShuffleController::poolKeepsOrderAndDuplicates_data()
{
    QTest::addColumn<int>("history");
    QTest::addColumn<bool>("favourites");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QStringList>("pool");
    QTest::addColumn<quint32>("pickDraw");

    // F1 and H2 share a cloud ID yet both stay, so duplicates are kept; draw 3 picks index 3, F1.
    QTest::newRow("3 played, 2 favourites, one of them played") << 3 << true << false
                                                                << QStringList{"H1", "H2", "H3", "F1", "F2"} << 3u;
    // The pool keeps history, then favourites, then local files; draw 5 picks the last, L1.
    QTest::newRow("and a local file") << 3 << true << true << QStringList{"H1", "H2", "H3", "F1", "F2", "L1"} << 5u;
    // A pool of one: draw 0 picks H1, and no shuffle draws follow.
    QTest::newRow("history only") << 1 << false << false << QStringList{"H1"} << 0u;
}

void tst_ShuffleController::poolKeepsOrderAndDuplicates()
{
    QFETCH(int, history);
    QFETCH(bool, favourites);
    QFETCH(bool, local);
    QFETCH(QStringList, pool);
    QFETCH(quint32, pickDraw);

    fill(history, favourites, local);
    QList<quint32> bounds;
    // The first draw is scripted for the pick; the rest are zeros, enough for a six-track pool's
    // five shuffle draws.
    QList<quint32> draws{pickDraw, 0, 0, 0, 0, 0, 0};
    auto controller = makeController([&](quint32 bound) {
        bounds.append(bound);
        // Clamping to bound - 1 keeps every scripted value in range, and an emptied list yields 0.
        return draws.isEmpty() ? 0 : std::min(draws.takeFirst(), bound - 1);
    });
    QCOMPARE(titles(controller->pool()), pool);

    controller->shuffle();
    QCOMPARE(m_played.size(), 1);
    // One draw over the whole pool picks; then one per position shuffles it (Fisher-Yates from the end).
    QCOMPARE(bounds.value(0), quint32(pool.size()));
    QCOMPARE(m_played.first().track.title, pool.at(int(pickDraw)));
    QCOMPARE(m_played.first().track, controller->pool().at(int(pickDraw)));
    QCOMPARE(sorted(titles(m_played.first().queue)), sorted(pool));
    QList<quint32> shuffleBounds;
    // For a pool of 5 the expected shuffle bounds are 5, 4, 3, 2, after the pick's own bound of 5.
    for (int n = int(pool.size()); n > 1; --n)
        shuffleBounds.append(quint32(n));
    QCOMPARE(bounds.mid(1), shuffleBounds);
    // A non-empty pool never reaches the catalog.
    QCOMPARE(m_catalogServer->requests().size(), 0);
}

void tst_ShuffleController::pickAndQueueAreUniform()
{
    fill(3, false, false);
    // A fixed seed makes the 6000 runs and their counts repeat on every run.
    QRandomGenerator seeded(20260314);
    auto controller = makeController([&seeded](quint32 bound) { return seeded.bounded(bound); });
    const int runs = 6000;
    std::map<QString, int> picks;
    std::map<QString, int> orders;
    for (int i = 0; i < runs; ++i)
        controller->shuffle();
    QCOMPARE(m_played.size(), runs);
    for (const Played &played : m_played) {
        ++picks[played.track.title];
        ++orders[titles(played.queue).join(u',')];
    }
    // Every song picked and every order of the three dealt about equally often (within 10 %).
    QCOMPARE(picks.size(), size_t(3));
    for (const auto &[title, count] : picks)
        QVERIFY2(std::abs(count - runs / 3) < runs / 30, qPrintable(title + QString::number(count)));
    // Three tracks have 3! = 6 orders, each expected 1000 times within 100.
    QCOMPARE(orders.size(), size_t(6));
    for (const auto &[order, count] : orders)
        QVERIFY2(std::abs(count - runs / 6) < runs / 60, qPrintable(order + QStringLiteral(": ") + QString::number(count)));
}

void tst_ShuffleController::emptyPoolSearchesTheCatalog_data()
{
    QTest::addColumn<int>("catalogStatus");
    QTest::addColumn<int>("previewStatus");
    QTest::addColumn<QStringList>("results");

    // Draw 1 later picks the second result, "Dos".
    QTest::newRow("results") << 200 << 200 << QStringList{"Uno", "Dos", "Tres"};
    QTest::newRow("nothing found") << 200 << 200 << QStringList{};
    // Both servers fail with status 500, so the search has nothing to play.
    QTest::newRow("search fails") << 500 << 500 << QStringList{};
}

void tst_ShuffleController::emptyPoolSearchesTheCatalog()
{
    QFETCH(int, catalogStatus);
    QFETCH(int, previewStatus);
    QFETCH(QStringList, results);

    // The catalog finds nothing and the previews answer: its fallback is what the search gives.
    m_catalogServer->route(catalogPath, FakeReply::json("{}", catalogStatus));
    m_previewServer->route(previewPath, FakeReply::json(previewAnswer(results), previewStatus));
    // Draw 1 picks index 1 of the fetched results; the zeros feed the queue shuffle.
    QList<quint32> draws{1, 0, 0};
    auto controller = makeController([&draws](quint32 bound) { return draws.isEmpty() ? 0 : std::min(draws.takeFirst(), bound - 1); });
    QVERIFY(controller->pool().isEmpty());

    controller->shuffle();
    SETTLE_COMPARE(m_catalogServer->requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(m_catalogServer->requests().first().body).object();
    // The fallback search always sends this fixed query.
    QCOMPARE(body.value(QStringLiteral("query")).toString(), QStringLiteral("Música México éxitos"));
    SETTLE_COMPARE(m_previewServer->requests().size(), 1);
    if (results.isEmpty()) {
        // Once the search's answers are in and what they set going has run, nothing may have played.
        SETTLE_VERIFY(!requestsOut());
        QVERIFY(!requestsOut());
        QCOMPARE(m_played.size(), 0);
        return;
    }
    SETTLE_COMPARE(m_played.size(), 1);
    QCOMPARE(m_played.first().track.title, results.at(1));
    QCOMPARE(sorted(titles(m_played.first().queue)), sorted(results));
    // The fallback asks the catalog only once, even when results arrive through the previews.
    QCOMPARE(m_catalogServer->requests().size(), 1);
}

// The moc include supplies the Q_OBJECT code for a class declared in this .cpp.
ZZ_TEST_MAIN(tst_ShuffleController)
#include "tst_ShuffleController.moc"
