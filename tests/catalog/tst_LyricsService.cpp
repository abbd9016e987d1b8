/*
 * Tests LyricsService against local fake HTTP servers. A fetch tries an exact lookup with the
 * album, then one without it, then a search, and stops at the first record whose plain text is
 * usable. The fixture points the service config at one FakeHttpServer for the whole run and clears
 * its routes and recorded requests before each row. Each test routes replies, waits on the fetch
 * with waitForOutcome, then checks the result or error type and the requests the server saw. The
 * rows cover query encoding and headers, how each kind of reply moves the chain on or ends it,
 * control-character cleaning, redirects and cut-off bodies.
 */
#include "catalog/DecodingError.h"
#include "catalog/LyricsService.h"
#include "catalog/TransportError.h"
#include "platform/AppVersion.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"

#include "CutOffServer.h"
#include "FakeHttpServer.h"
#include "TaskOutcome.h"
#include "TestMain.h"
#include "TestTracks.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString getPath = QStringLiteral("/api/get");
const QString searchPath = QStringLiteral("/api/search");

// Title and artist hold reserved URL characters, and the artist has spaces at both ends, so every
// request shows how the query is encoded.
Track trackWithAlbum(const QString &album)
{
    return testTrack({.url = QUrl(QStringLiteral("file:///m/x.mp3")),
                      .title = QStringLiteral("C++ & Me = 1+1"),
                      .artist = QStringLiteral(" Ana/Beto "),
                      .album = album});
}

// Splices raw JSON text, so plain and synced must already be JSON literals, such as a quoted
// string or null.
FakeReply record(const QByteArray &plain, const QByteArray &synced = "null")
{
    return FakeReply::json(R"({"id":7,"trackName":"t","plainLyrics":)" + plain + R"(,"syncedLyrics":)" + synced + "}");
}

enum class Expect { Result, NotFound, Transport, Decoding };

} // namespace

// One Http and config are shared by every LyricsService the tests build. The fake server outlives
// each row, so its routes and records must be reset per row.
class tst_LyricsService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requests_data();
    void requests();
    void outcomes_data();
    void outcomes();
    void outsideText_data();
    void outsideText();
    void followsRedirectToAnotherHost();
    void bodyCutOffIsATransportFailure();

private:
    Http m_http;
    ServiceConfig m_config;
    FakeHttpServer m_server;
};

void tst_LyricsService::initTestCase()
{
    // Set once: every later fetch that uses m_config goes to this server.
    m_config.lyricsOrigin = m_server.origin();
}

void tst_LyricsService::init()
{
    // Without this, a row would see the routes and recorded requests of the one before, and the
    // request counts would be wrong.
    m_server.clearRoutes();
    m_server.clearRequests();
}

void tst_LyricsService::requests_data()
{
    QTest::addColumn<QString>("album");
    QTest::addColumn<bool>("albumLookup");

    QTest::newRow("local file") << QStringLiteral("Biblioteca") << true;
    QTest::newRow("album with reserved characters") << QStringLiteral("Lo + nuevo & más") << true;
    QTest::newRow("catalog song") << QStringLiteral("YouTube Music") << false;
    // With no album there is no album lookup, so only the plain lookup and the search are sent.
    QTest::newRow("no album") << QString() << false;
    QTest::newRow("catalog album text in another case") << QStringLiteral("youtube music") << true;
}

void tst_LyricsService::requests()
{
    QFETCH(QString, album);
    QFETCH(bool, albumLookup);
    // Every lookup misses and the search is empty, so the whole chain is sent and ends in a
    // LyricsError.
    m_server.route(getPath, FakeReply::json("null"));
    m_server.route(searchPath, FakeReply::json("[]"));

    const auto outcome = waitForOutcome(LyricsService(m_http, m_config).fetch(trackWithAlbum(album)));
    QVERIFY(outcome.errorAs<LyricsService::LyricsError>());

    // Spaces become %20 and "+", "&", "=" and "/" are escaped. For example, "C++" becomes C%2B%2B,
    // and the artist keeps its edge spaces as %20.
    const QByteArray base = "track_name=C%2B%2B%20%26%20Me%20%3D%201%2B1&artist_name=%20Ana%2FBeto%20";
    QList<QByteArray> expected;
    if (albumLookup)
        expected.append(base + "&album_name=" + QUrl::toPercentEncoding(album));
    expected.append(base);
    expected.append(base);

    const QList<RecordedRequest> seen = m_server.requests();
    QCOMPARE(seen.size(), expected.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        // The search is the last request. Every earlier one, with or without album, goes to the
        // lookup path.
        const bool last = i == seen.size() - 1;
        QCOMPARE(seen.at(i).method, QByteArray("GET"));
        QCOMPARE(seen.at(i).path, last ? searchPath : getPath);
        QCOMPARE(seen.at(i).rawQuery, expected.at(i));
        // Exactly one User-Agent, so a header added twice fails here.
        QCOMPARE(seen.at(i).headerCount("User-Agent"), 1);
        QCOMPARE(seen.at(i).header("User-Agent"), (QStringLiteral("ZeduZizuz Linux/") + AppVersion()).toUtf8());
    }
    // The decoded values must match the originals, so neither trimming nor double encoding
    // happens.
    QCOMPARE(seen.first().queryItems.value(0).second, QStringLiteral("C++ & Me = 1+1"));
    QCOMPARE(seen.first().queryItems.value(1).second, QStringLiteral(" Ana/Beto "));
    if (albumLookup)
        QCOMPARE(seen.first().queryItems.value(2), (std::pair<QString, QString>("album_name", album)));
}

void tst_LyricsService::outcomes_data()
{
    QTest::addColumn<QList<FakeReply>>("lookups");
    QTest::addColumn<FakeReply>("search");
    QTest::addColumn<Expect>("expected");
    QTest::addColumn<LyricsResult>("result");
    QTest::addColumn<int>("requestCount");

    // Plain text is trimmed at both ends, while the synced text is kept as sent, including its
    // trailing newline.
    const FakeReply hit = record(R"("\n\n  Hola\nmundo \t\n")", R"("[00:01.00] Hola\n")");
    const LyricsResult hitResult{QStringLiteral("Hola\nmundo"), QStringLiteral("[00:01.00] Hola\n")};
    const FakeReply miss = FakeReply::json("null");
    // Served only if the chain wrongly reaches the search. The request count in each row shows it
    // never does.
    const FakeReply unused = FakeReply::json("[]", 500);
    const LyricsResult none;

    QTest::newRow("album lookup hits") << QList<FakeReply>{hit} << unused << Expect::Result << hitResult << 1;
    QTest::newRow("404, then the plain lookup hits")
        << QList<FakeReply>{FakeReply::json(R"({"message":"x"})", 404), hit} << unused << Expect::Result << hitResult << 2;
    QTest::newRow("null, then hit") << QList<FakeReply>{miss, hit} << unused << Expect::Result << hitResult << 2;
    QTest::newRow("plain null with synced, then hit")
        << QList<FakeReply>{record("null", R"("[00:01.00] a")"), hit} << unused << Expect::Result << hitResult << 2;
    QTest::newRow("plain only blanks, then hit")
        << QList<FakeReply>{record(R"(" \n\t ")", R"("[00:01.00] a")"), hit} << unused << Expect::Result << hitResult << 2;
    // The network layer sends once more on a connection dropped without an answer: two drops fail one lookup.
    QTest::newRow("dropped, then hit")
        << QList<FakeReply>{FakeReply::dropped(), FakeReply::dropped(), hit} << unused << Expect::Result << hitResult << 3;
    // The lookups tolerate bad answers: non-JSON and a wrongly typed field both just move on to
    // the next step.
    QTest::newRow("undecodable lookups, then search")
        << QList<FakeReply>{FakeReply::json("<html/>"), FakeReply::json(R"({"plainLyrics":5})")}
        << FakeReply::json(R"([{"plainLyrics":"Letra","syncedLyrics":null}])") << Expect::Result
        << LyricsResult{QStringLiteral("Letra"), std::nullopt} << 3;
    // An empty synced string stays an empty QString, unlike null, which gives nullopt.
    QTest::newRow("lookup answering an array, then search")
        << QList<FakeReply>{FakeReply::json(R"([{"plainLyrics":"x"}])"), miss}
        << FakeReply::json(R"([{"plainLyrics":"Letra","syncedLyrics":""}])") << Expect::Result
        << LyricsResult{QStringLiteral("Letra"), QString()} << 3;
    // Search records are tried in order, and the first with usable plain text wins, trimmed to
    // "Dos".
    QTest::newRow("search: first record unusable, second used")
        << QList<FakeReply>{miss, miss}
        << FakeReply::json(R"([{"plainLyrics":null,"syncedLyrics":"[00:01.00] s"},{"plainLyrics":"  Dos ","syncedLyrics":"[00:02.00] d"}])")
        << Expect::Result << LyricsResult{QStringLiteral("Dos"), QStringLiteral("[00:02.00] d")} << 3;
    QTest::newRow("search: empty list") << QList<FakeReply>{miss, miss} << FakeReply::json("[]") << Expect::NotFound << none << 3;
    QTest::newRow("search: nothing usable")
        << QList<FakeReply>{miss, miss} << FakeReply::json(R"([{"plainLyrics":"\n"},{"id":1}])") << Expect::NotFound << none << 3;
    // An HTTP error status on the search counts as not found, not as a transport failure.
    QTest::newRow("search: 500") << QList<FakeReply>{miss, miss} << FakeReply::json("[]", 500) << Expect::NotFound << none << 3;
    // The count is 4: two lookups, plus the search sent twice because of the resend on a dropped
    // connection.
    QTest::newRow("search: dropped") << QList<FakeReply>{miss, miss} << FakeReply::dropped() << Expect::Transport << none << 4;
    // Unlike the lookups, the search is strict: any malformed answer ends the fetch with a
    // DecodingError.
    QTest::newRow("search: not JSON") << QList<FakeReply>{miss, miss} << FakeReply::json("oops") << Expect::Decoding << none << 3;
    QTest::newRow("search: not a list")
        << QList<FakeReply>{miss, miss} << FakeReply::json(R"({"plainLyrics":"x"})") << Expect::Decoding << none << 3;
    QTest::newRow("search: a record that is not an object")
        << QList<FakeReply>{miss, miss} << FakeReply::json(R"([{"plainLyrics":"x"},null])") << Expect::Decoding << none << 3;
    QTest::newRow("search: a text of the wrong type")
        << QList<FakeReply>{miss, miss} << FakeReply::json(R"([{"plainLyrics":"x","syncedLyrics":1}])") << Expect::Decoding
        << none << 3;
}

void tst_LyricsService::outcomes()
{
    QFETCH(QList<FakeReply>, lookups);
    QFETCH(FakeReply, search);
    QFETCH(Expect, expected);
    QFETCH(LyricsResult, result);
    QFETCH(int, requestCount);
    // The lookup replies are handed out in order, one per request. A resend also takes one, as the
    // three replies of the "dropped, then hit" row show.
    m_server.routeSequence(getPath, lookups);
    m_server.route(searchPath, search);

    const auto outcome
        = waitForOutcome(LyricsService(m_http, m_config).fetch(trackWithAlbum(QStringLiteral("Biblioteca"))));
    switch (expected) {
    case Expect::Result:
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->plain, result.plain);
        QCOMPARE(outcome.value->synced, result.synced);
        break;
    case Expect::NotFound:
        QVERIFY(outcome.errorAs<LyricsService::LyricsError>());
        QCOMPARE(outcome.errorAs<LyricsService::LyricsError>()->code(), LyricsService::LyricsError::notFound);
        break;
    case Expect::Transport:
        QVERIFY(outcome.errorAs<TransportError>());
        break;
    case Expect::Decoding:
        QVERIFY(outcome.errorAs<DecodingError>());
        break;
    }
    // Shows where the chain stopped, for example 1 when the album lookup hits.
    QCOMPARE(m_server.requests().size(), requestCount);
}

void tst_LyricsService::outsideText_data()
{
    QTest::addColumn<QString>("plain");
    // Empty: the record is not usable, and nothing else is found.
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QStringLiteral("Hola\nmundo") << QStringLiteral("Hola\nmundo");
    // The override mark is removed, but the text behind it is left as written, not reversed.
    QTest::newRow("override") << QStringLiteral("\u202Ealoh\nmundo") << QStringLiteral("aloh\nmundo");
    // The escape character and its "[31m" and "[0m" parameters are removed, and CR LF becomes LF.
    QTest::newRow("escape sequences") << QStringLiteral("\u001B[31mHola\u001B[0m\r\nmundo") << QStringLiteral("Hola\nmundo");
    QTest::newRow("NUL") << QStringLiteral("Ho\u0000la\nmundo") << QStringLiteral("Hola\nmundo");
    // Once every control is stripped only a newline is left, which trims to nothing.
    QTest::newRow("only controls") << QStringLiteral("\u202E\u0000\n\u001B[0m") << QString();
    // Characters outside the basic plane, such as the flag pair, must survive the cleaning.
    QTest::newRow("emoji") << QStringLiteral("Hola 🎵\nmundo 🇲🇽") << QStringLiteral("Hola 🎵\nmundo 🇲🇽");
}

void tst_LyricsService::outsideText()
{
    QFETCH(QString, plain);
    QFETCH(QString, shown);
    // Built with QJsonDocument so the controls are escaped as valid JSON.
    const QByteArray record = QJsonDocument(QJsonObject{{"plainLyrics", plain}, {"syncedLyrics", QJsonValue()}}).toJson();
    m_server.route(getPath, FakeReply::json(record));
    // The search gives the same record, so a record that cleans to empty fails at every step.
    m_server.route(searchPath, FakeReply::json("[" + record + "]"));

    const auto outcome = waitForOutcome(LyricsService(m_http, m_config).fetch(trackWithAlbum(QString())));

    if (shown.isEmpty()) {
        QVERIFY(outcome.errorAs<LyricsService::LyricsError>());
    } else {
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->plain, shown);
    }
}

void tst_LyricsService::followsRedirectToAnotherHost()
{
    FakeHttpServer mirror;
    mirror.route(getPath, record(R"("Hola")"));
    // Every request the main server has no route for gets a 301 to the mirror with the same path
    // and raw query.
    m_server.setFallback([&mirror](const RecordedRequest &request) -> FakeReply {
        return {301, {{"Location", mirror.origin().toUtf8() + request.path.toUtf8() + '?' + request.rawQuery}}, {}, 0, false};
    });

    const auto outcome
        = waitForOutcome(LyricsService(m_http, m_config).fetch(trackWithAlbum(QStringLiteral("Biblioteca"))));

    QVERIFY(outcome.value);
    QCOMPARE(outcome.value->plain, QStringLiteral("Hola"));
    // Qt 6.4 now and then sends a redirected request a second time on the first connection before it
    // follows the move; what counts is that only the album lookup went there and the mirror answered.
    QVERIFY(!m_server.requests().isEmpty());
    // Only lookups reached the main server: the redirected album lookup was answered, so neither
    // the plain lookup nor the search was sent.
    for (const RecordedRequest &request : m_server.requests())
        QCOMPARE(request.path, getPath);
    QCOMPARE(mirror.requests().size(), 1);
    // The album query survives the move to the other host unchanged.
    QCOMPARE(mirror.requests().first().rawQuery, m_server.requests().first().rawQuery);
}

void tst_LyricsService::bodyCutOffIsATransportFailure()
{
    // Every answer is cut: both lookups fail over to the search, whose failure is thrown.
    CutOffServer server(R"([{"plainLyrics":"Letra","syncedLyrics":null}])");
    // A copy, so that m_config stays pointed at the shared fake server.
    ServiceConfig config = m_config;
    config.lyricsOrigin = server.origin();

    const auto outcome
        = waitForOutcome(LyricsService(m_http, config).fetch(trackWithAlbum(QStringLiteral("Biblioteca"))));

    // 3 shows that a cut-off body is not resent, unlike a connection dropped before any answer.
    QCOMPARE(server.requestCount(), 3);
    // The partial body must not be parsed and reported as bad JSON.
    QVERIFY(!outcome.errorAs<DecodingError>());
    QVERIFY(outcome.errorAs<TransportError>());
}

ZZ_TEST_MAIN(tst_LyricsService)
#include "tst_LyricsService.moc"
