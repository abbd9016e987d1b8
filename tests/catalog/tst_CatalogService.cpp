/*
 * Checks CatalogService against two fake HTTP servers, one for the catalog and one for the
 * previews. `search` asks the catalog and turns its rows into tracks with watch addresses. When
 * the catalog finds nothing or fails, it falls back to one preview request, and it logs a warning
 * only for a failure. `artistSuggestions` reads the same catalog answer but never takes that
 * fallback. A search and an artist lookup asked together with one token and one text share a
 * single catalog request, and calling the token off aborts it. `init` wipes routes and recorded
 * requests before every row, so each test's own `route` calls decide every reply and request count
 * it sees.
 */
#include "catalog/CatalogService.h"
#include "catalog/DecodingError.h"
#include "catalog/TransportError.h"
#include "platform/CancelToken.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"

#include "CatalogReplies.h"
#include "CutOffServer.h"
#include "FakeHttpServer.h"
#include "TaskOutcome.h"
#include "TestMain.h"
#include "Settle.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

using namespace CatalogReplies;

namespace {

// The catalog path the tests route replies to and count requests against; `otherSearchesAskAgain`
// reads its request body as JSON with a "query" field.
const QString catalogPath = QStringLiteral("/youtubei/v1/search");
// The previews path; the tests expect it only when the catalog finds nothing or fails, and never
// for artist suggestions or called-off searches.
const QString previewPath = QStringLiteral("/search");

// Wraps the QUrl constructor so expected rows read the same whether the address comes from a
// literal or from a server origin.
QUrl address(const QString &text)
{
    return QUrl(text);
}

// Builds a previews body of the shape {resultCount, results}, with resultCount taken from the
// array; one result gives {"resultCount":1,"results":[…]}.
QByteArray previewAnswer(const QJsonArray &results)
{
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson(QJsonDocument::Compact);
}

// A result with every field the mapping reads; `previewMapping` copies it and changes one field at
// a time to reach each case. trackTimeMillis is sent but is not part of Shown, so it is never
// compared.
QJsonObject previewResult(const QString &name, const QString &previewUrl)
{
    return {{"wrapperType", "track"},
            {"kind", "song"},
            {"trackName", name},
            {"artistName", "Intérprete"},
            {"collectionName", "Colección"},
            {"previewUrl", previewUrl},
            {"artworkUrl100", "https://is1.example/100x100bb.jpg"},
            {"trackTimeMillis", 201000}};
}

// Fields of a track without its random identifier.
struct Shown
{
    QUrl url;
    QString title;
    QString artist;
    QString album;
    // nullopt when the answer has no artwork or an address that does not parse, as
    // `previewMapping` expects for `badArtwork`.
    std::optional<QUrl> artworkURL;
    // False for catalog rows and `resolve`, true for every track that came from the previews.
    bool isPreview;
    // The catalog's video id, which is also the `v=` query of the watch address; previews carry
    // none.
    std::optional<QString> cloudID;

    // Memberwise over all seven fields, so a QCOMPARE of two lists fails on the first row that
    // differs and prints both rows through `toString`.
    friend bool operator==(const Shown &, const Shown &) = default;
};

// Drops Track::id, which is random per track, so that result lists can be compared with fixed
// expectations; the input order is kept.
QList<Shown> shown(const QList<Track> &tracks)
{
    QList<Shown> list;
    for (const Track &t : tracks)
        list.append({t.url, t.title, t.artist, t.album, t.artworkURL, t.isPreview, t.cloudID});
    return list;
}

// One line per row, with the fields joined by " | " and "-" for an absent optional. The qstrdup
// copy is needed because QTest frees the returned string with delete[].
char *describe(const Shown &s)
{
    QByteArray text;
    text += s.url.toEncoded() + " | " + s.title.toUtf8() + " | " + s.artist.toUtf8() + " | " + s.album.toUtf8() + " | " +
                (s.artworkURL ? s.artworkURL->toEncoded() : "-") + " | " + (s.isPreview ? "preview" : "full") + " | " +
                (s.cloudID ? s.cloudID->toUtf8() : "-");
    return qstrdup(text.constData());
}

// Every id must be set and unique. It returns false on the first null id, otherwise it compares
// the set size with the list size: three tracks with two sharing an id give 2 against 3. An empty
// list passes.
bool distinctIDs(const QList<Track> &tracks)
{
    QSet<QUuid> ids;
    for (const Track &t : tracks) {
        if (t.id.isNull())
            return false;
        ids.insert(t.id);
    }
    return ids.size() == tracks.size();
}

// The error type a data row expects; Unavailable means CatalogService::CatalogError, the others
// the error classes of the same names.
enum class Expect { Unavailable, Transport, Decoding };

} // namespace

namespace QTest {
// Lets QCOMPARE print Shown values, and lists of them, when they differ.
template<>
char *toString(const Shown &shown)
{
    return describe(shown);
}
} // namespace QTest

// Both fake servers and the config live for the whole run; only their routes and recorded requests
// are reset between rows.
class tst_CatalogService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void catalogSongsInAnswerOrder();
    void rowWithoutWatchAddressDropped();
    void previewRequest();
    void fallbackTaken_data();
    void fallbackTaken();
    void previewMapping();
    void previewOutsideText_data();
    void previewOutsideText();
    void fallbackErrors_data();
    void fallbackErrors();
    void previewsFollowRedirectToAnotherHost();
    void previewBodyCutOffIsATransportFailure();
    void resolve_data();
    void resolve();
    void resolveRejects_data();
    void resolveRejects();
    void artistSuggestions();
    void artistSuggestionsWithoutFallback_data();
    void artistSuggestionsWithoutFallback();
    void callingOffAbortsTheRequest_data();
    void callingOffAbortsTheRequest();
    void songsAndArtistsShareOneCatalogRequest_data();
    void songsAndArtistsShareOneCatalogRequest();
    void otherSearchesAskAgain_data();
    void otherSearchesAskAgain();

private:
    Http m_http;
    // Its two origins are set once in initTestCase; `previewBodyCutOffIsATransportFailure` copies
    // it instead of changing it, so later tests keep the shared previews server.
    ServiceConfig m_config;
    FakeHttpServer m_catalog;
    FakeHttpServer m_previews;
};

// Points the service at the fake servers; the other ServiceConfig fields keep their default
// values.
void tst_CatalogService::initTestCase()
{
    m_config.catalogOrigin = m_catalog.origin();
    m_config.previewsOrigin = m_previews.origin();
}

void tst_CatalogService::init()
{
    // Runs before every test function and every data row, so request counts such as
    // `requests().size() == 1` count only the current row.
    for (FakeHttpServer *server : {&m_catalog, &m_previews}) {
        server->clearRoutes();
        server->clearRequests();
    }
}

void tst_CatalogService::catalogSongsInAnswerOrder()
{
    // multiShelfAnswer holds several shelves of rows; the expected list keeps them in the order
    // the answer gives them: cards, then songs, then videos.
    m_catalog.route(catalogPath, FakeReply::json(multiShelfAnswer()));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("luna")));
    QVERIFY(outcome.value);
    const QList<Track> tracks = *outcome.value;

    // Watch addresses are built on the configured catalog origin, so they point at the fake server
    // here.
    const QString watch = m_catalog.origin() + QStringLiteral("/watch?v=");
    auto song = [&](const QString &id, const QString &title, const QString &artist, const QString &art) {
        // The id is both the cloudID and the `v=` value; every catalog track carries the same
        // fixed album label and is not a preview.
        return Shown{address(watch + id), title, artist, QStringLiteral("YouTube Music"), address(art), false, id};
    };
    const QList<Shown> expected{
        song("card0000001", "Luna", "Zoé", "https://img.example/card1=w120"),
        song("card0000002", "Soñé", "Zoé", "https://img.example/card2=w120"),
        song("song0000001", "Luna de Xelajú", "Paco Músico", "https://img.example/song1=w120"),
        song("song0000002", "Lunita", "Canción", "https://img.example/song2=w120"),
        song("vid00000001", "Luna (en vivo)", "Zoé", "https://img.example/vid1=w400"),
        song("vid00000002", "Luna (video oficial)", "Zoé", "https://img.example/vid2=w400"),
    };
    QCOMPARE(shown(tracks), expected);
    QVERIFY(distinctIDs(tracks));
    // A catalog that answers with rows never reaches the previews.
    QVERIFY(m_previews.requests().isEmpty());
}

void tst_CatalogService::rowWithoutWatchAddressDropped()
{
    // An id with spaces cannot be part of a watch address, so its row is skipped while the valid
    // row next to it is kept.
    const QJsonArray rows{listItem(songRow("bad id 0001", "Mala", {}, {})), listItem(songRow("goodID00001", "Buena", {}, {}))};
    m_catalog.route(catalogPath, FakeReply::json(answerWithRows(rows)));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("q")));
    QVERIFY(outcome.value);
    QCOMPARE(outcome.value->size(), 1);
    QCOMPARE(outcome.value->first().cloudID, QStringLiteral("goodID00001"));
    QCOMPARE(outcome.value->first().url, QUrl(m_catalog.origin() + "/watch?v=goodID00001"));
}

void tst_CatalogService::previewRequest()
{
    // An empty catalog object has no rows, which sends the search on to the previews without
    // logging anything.
    m_catalog.route(catalogPath, FakeReply::json("{}"));
    m_previews.route(previewPath, FakeReply::json(previewAnswer({})));

    // A text full of query-reserved characters and a non-ASCII letter, to see how the term is
    // encoded.
    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("C++ & Me = 1+1/ñ")));
    QVERIFY(outcome.value);
    QVERIFY(outcome.value->isEmpty());

    QCOMPARE(m_previews.requests().size(), 1);
    const RecordedRequest seen = m_previews.requests().first();
    QCOMPARE(seen.method, QByteArray("GET"));
    QCOMPARE(seen.path, previewPath);
    // Each reserved character is percent-encoded: `+` becomes %2B and space becomes %20 rather
    // than `+`, and ñ becomes its UTF-8 bytes. The parameters always come in this order, with a
    // fixed country and a limit of 50.
    QCOMPARE(seen.rawQuery, QByteArray("term=C%2B%2B%20%26%20Me%20%3D%201%2B1%2F%C3%B1&entity=song&country=MX&limit=50"));
    const QList<std::pair<QString, QString>> items{
        {"term", "C++ & Me = 1+1/ñ"}, {"entity", "song"}, {"country", "MX"}, {"limit", "50"}};
    QCOMPARE(seen.queryItems, items);
    // Exactly one User-Agent header, so a second value added elsewhere would fail here.
    QCOMPARE(seen.headerCount("User-Agent"), 1);
    QCOMPARE(seen.header("User-Agent"), QByteArray("ZeduZizuz/1.0.8"));
    QVERIFY(seen.body.isEmpty());
}

void tst_CatalogService::fallbackTaken_data()
{
    QTest::addColumn<FakeReply>("catalogReply");
    // The reason the log gives, as a pattern; empty when the catalog did not fail and nothing is logged.
    QTest::addColumn<QString>("reason");

    // A valid row, used under error statuses to show that the status alone sends the search to the
    // previews, even when the body would parse.
    const QByteArray rows = answerWithRows({listItem(songRow("abcDEF12345", "Bésame", {}, {}))});
    // The catalog answered but had no rows: the search falls back, but this is no failure, so
    // nothing is logged.
    QTest::newRow("no catalog row") << FakeReply::json(R"({"contents":{}})") << QString();
    QTest::newRow("no parseable row")
        << FakeReply::json(answerWithRows({listItem(QJsonObject{{"flexColumns", QJsonArray{}}}), listItem(QJsonObject{})}))
        << QString();
    QTest::newRow("403") << FakeReply::json(rows, 403) << "catalog unavailable";
    QTest::newRow("500") << FakeReply::json(rows, 500) << "catalog unavailable";
    // The reason pattern matches the name of the network error, whichever one the dropped
    // connection produces.
    QTest::newRow("dropped") << FakeReply::dropped() << "no HTTP response: \\w+Error";
    QTest::newRow("not JSON") << FakeReply::json("<html></html>") << "illegal value";
    // A top-level array is read as an unavailable catalog, not as a decoding error.
    QTest::newRow("top level array") << FakeReply::json("[]") << "catalog unavailable";
}

void tst_CatalogService::fallbackTaken()
{
    QFETCH(FakeReply, catalogReply);
    QFETCH(QString, reason);
    m_catalog.route(catalogPath, catalogReply);
    m_previews.route(previewPath, FakeReply::json(previewAnswer({previewResult("Uno", "https://audio.example/1.m4a")})));
    // Logged once, with its reason, when the catalog failed.
    if (!reason.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^catalog search failed; previews instead: \"")
                                                              + reason + QStringLiteral("\"$")));
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral("catalog search")));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("uno")));
    QVERIFY(outcome.value);
    QCOMPARE(outcome.value->size(), 1);
    QCOMPARE(outcome.value->first().title, QStringLiteral("Uno"));
    QVERIFY(outcome.value->first().isPreview);
    // `sentOnce` judges the request count while taking the dropped connection into account; the
    // message shows the count when the check fails.
    QVERIFY2(FakeHttpServer::sentOnce(m_catalog.requests().size(), catalogReply.dropConnection),
             qPrintable(QString::number(m_catalog.requests().size())));
    QCOMPARE(m_previews.requests().size(), 1);
    // The first query item is the term, so the previews were asked for the same text as the
    // catalog.
    QCOMPARE(m_previews.requests().first().queryItems.value(0).second, QStringLiteral("uno"));
}

void tst_CatalogService::previewMapping()
{
    // A catalog refusal forces every search in this test onto the previews.
    m_catalog.route(catalogPath, FakeReply::json("{}", 403));
    const QJsonObject full = previewResult("Completa", "https://audio.example/full.m4a");
    QJsonObject bare{{"previewUrl", "https://audio.example/bare.m4a"}};
    QJsonObject nulls{{"previewUrl", "https://audio.example/nulls.m4a"}, {"trackName", QJsonValue()}, {"artistName", QJsonValue()},
                      {"collectionName", QJsonValue()}, {"artworkUrl100", QJsonValue()}};
    QJsonObject empties = full;
    empties.insert("trackName", "");
    empties.insert("artistName", "");
    empties.insert("collectionName", "");
    empties.insert("previewUrl", "https://audio.example/empty.m4a");
    QJsonObject badArtwork = full;
    badArtwork.insert("previewUrl", "https://audio.example/badart.m4a");
    badArtwork.insert("artworkUrl100", "no address");
    QJsonObject noPreview = full;
    noPreview.remove("previewUrl");
    QJsonObject schemeless = full;
    schemeless.insert("previewUrl", "audio.example/p.m4a");
    QJsonObject badPreview = full;
    badPreview.insert("previewUrl", "https://audio example/p q.m4a");
    // Eight results go in and five come out, in their input order. noPreview, schemeless and
    // badPreview are dropped because their preview address is missing, has no scheme or does not
    // parse.
    m_previews.route(previewPath, FakeReply::json(previewAnswer({noPreview, full, schemeless, bare, badPreview, nulls, empties, badArtwork})));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("x")));
    QVERIFY(outcome.value);
    const QUrl art("https://is1.example/100x100bb.jpg");
    // Missing or null names get the defaults "Sin título" and "Artista desconocido" and an empty
    // album, while names sent as empty strings stay empty. An artwork address that does not parse
    // becomes nullopt but keeps its track.
    const QList<Shown> expected{
        {address("https://audio.example/full.m4a"), "Completa", "Intérprete", "Colección", art, true, std::nullopt},
        {address("https://audio.example/bare.m4a"), "Sin título", "Artista desconocido", "", std::nullopt, true, std::nullopt},
        {address("https://audio.example/nulls.m4a"), "Sin título", "Artista desconocido", "", std::nullopt, true, std::nullopt},
        {address("https://audio.example/empty.m4a"), "", "", "", art, true, std::nullopt},
        {address("https://audio.example/badart.m4a"), "Completa", "Intérprete", "Colección", std::nullopt, true, std::nullopt},
    };
    QCOMPARE(shown(*outcome.value), expected);
    QVERIFY(distinctIDs(*outcome.value));
}

void tst_CatalogService::previewOutsideText_data()
{
    QTest::addColumn<QString>("trackName");
    QTest::addColumn<QString>("artistName");
    QTest::addColumn<QString>("collectionName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");

    QTest::newRow("plain") << "Bésame" << "Consuelo" << "Colección" << "Bésame" << "Consuelo" << "Colección";
    // Bidirectional controls are removed and the remaining characters are kept in their stored
    // order, not reordered for display.
    QTest::newRow("override") << "\u202Eemas\u00E9B" << "\u2067Consuelo\u2069" << "Col\u202Dección"
                              << "emas\u00E9B" << "Consuelo" << "Colección";
    QTest::newRow("escape sequences") << "\u001B[31mBésame\u001B[0m" << "\u009B1mConsuelo" << "\u001B(BColección"
                                      << "Bésame" << "Consuelo" << "Colección";
    // QStringLiteral keeps the embedded NUL; a plain char literal would end the string there, and
    // the test would never reach the stripping.
    QTest::newRow("NUL") << QStringLiteral("Tra\u0000ck") << QStringLiteral("\u0000Consuelo") << QStringLiteral("Colección\u0000")
                         << "Track" << "Consuelo" << "Colección";
    // Text made only of controls counts as missing after stripping, so the title and artist get
    // their defaults, unlike the empty strings in `previewMapping`.
    QTest::newRow("only controls") << "\u202E\u202E\u202E" << "\u001B[0m" << QStringLiteral("\u0000\u0007")
                                   << "Sin título" << "Artista desconocido" << "";
    QTest::newRow("emoji") << "Fiesta 🎵🇲🇽" << "👩‍🎤" << "🌙" << "Fiesta 🎵🇲🇽" << "👩‍🎤" << "🌙";
}

void tst_CatalogService::previewOutsideText()
{
    QFETCH(QString, trackName);
    QFETCH(QString, artistName);
    QFETCH(QString, collectionName);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    m_catalog.route(catalogPath, FakeReply::json("{}", 403));
    QJsonObject result = previewResult(trackName, "https://audio.example/1.m4a");
    result.insert("artistName", artistName);
    result.insert("collectionName", collectionName);
    m_previews.route(previewPath, FakeReply::json(previewAnswer({result})));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("x")));

    QVERIFY(outcome.value);
    const QList<Shown> expected{{address("https://audio.example/1.m4a"), title, artist, album,
                                 QUrl("https://is1.example/100x100bb.jpg"), true, std::nullopt}};
    QCOMPARE(shown(*outcome.value), expected);
}

void tst_CatalogService::fallbackErrors_data()
{
    QTest::addColumn<FakeReply>("catalogReply");
    QTest::addColumn<FakeReply>("previewReply");
    QTest::addColumn<Expect>("expected");

    // A well-formed previews body, so in the 404 and 503 rows the status alone decides the
    // outcome.
    const QByteArray ok = previewAnswer({previewResult("Uno", "https://audio.example/1.m4a")});
    // The catalog's own failure is always of another kind than the one expected, so that its error cannot
    // pass for the previews'.
    QTest::newRow("404") << FakeReply::dropped() << FakeReply::json(ok, 404) << Expect::Unavailable;
    // A catalog body that is not JSON would be a decoding error, different from the Unavailable
    // this row expects.
    QTest::newRow("503") << FakeReply::json("x") << FakeReply::json(ok, 503) << Expect::Unavailable;
    // A catalog 500 would be Unavailable, different from the Transport error expected from the
    // dropped previews connection.
    QTest::newRow("dropped") << FakeReply::json("{}", 500) << FakeReply::dropped() << Expect::Transport;
    QTest::newRow("not JSON") << FakeReply::dropped() << FakeReply::json("<html/>") << Expect::Decoding;
    // From here on, the previews body fails decoding when `results` is missing or null, when it
    // sits inside a top-level array, or when it holds a member that is not an object or a field of
    // the wrong type. One bad member fails the whole answer, whereas a missing previewUrl only
    // drops its row.
    QTest::newRow("no results key") << FakeReply::dropped() << FakeReply::json(R"({"resultCount":0})") << Expect::Decoding;
    QTest::newRow("results null") << FakeReply::dropped() << FakeReply::json(R"({"results":null})") << Expect::Decoding;
    QTest::newRow("top level array") << FakeReply::dropped() << FakeReply::json(R"([{"results":[]}])") << Expect::Decoding;
    QTest::newRow("a result that is not an object")
        << FakeReply::dropped() << FakeReply::json(R"({"results":[{"previewUrl":"https://a.example/1"},7]})") << Expect::Decoding;
    QTest::newRow("trackName a number")
        << FakeReply::dropped() << FakeReply::json(R"({"results":[{"previewUrl":"https://a.example/1","trackName":5}]})")
        << Expect::Decoding;
    QTest::newRow("previewUrl an object")
        << FakeReply::dropped() << FakeReply::json(R"({"results":[{"previewUrl":{"u":"https://a.example/1"}}]})")
        << Expect::Decoding;
}

void tst_CatalogService::fallbackErrors()
{
    QFETCH(FakeReply, catalogReply);
    QFETCH(FakeReply, previewReply);
    QFETCH(Expect, expected);
    m_catalog.route(catalogPath, catalogReply);
    m_previews.route(previewPath, previewReply);

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("uno")));
    // The reported error comes from the previews: the catalog's own error is never passed on once
    // the fallback has run.
    QVERIFY(!outcome.value);
    switch (expected) {
    case Expect::Unavailable:
        QVERIFY(outcome.errorAs<CatalogService::CatalogError>());
        break;
    case Expect::Transport:
        QVERIFY(outcome.errorAs<TransportError>());
        break;
    case Expect::Decoding:
        QVERIFY(outcome.errorAs<DecodingError>());
        break;
    }
    QVERIFY2(FakeHttpServer::sentOnce(m_previews.requests().size(), previewReply.dropConnection),
             qPrintable(QString::number(m_previews.requests().size())));
}

void tst_CatalogService::previewsFollowRedirectToAnotherHost()
{
    // A second server on its own origin, living only for this test, to check that a redirect to
    // another host is followed.
    FakeHttpServer mirror;
    mirror.route(previewPath, FakeReply::json(previewAnswer({previewResult("Uno", "https://audio.example/1.m4a")})));
    m_catalog.route(catalogPath, FakeReply::json("{}", 503));
    // Any request to the previews server without a route gets a 302 to the same path and raw query
    // on the mirror, with no body.
    m_previews.setFallback([&mirror](const RecordedRequest &request) -> FakeReply {
        return {302, {{"Location", mirror.origin().toUtf8() + request.path.toUtf8() + '?' + request.rawQuery}}, {}, 0, false};
    });

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).search(QStringLiteral("uno")));

    QVERIFY(outcome.value);
    QCOMPARE(outcome.value->size(), 1);
    QCOMPARE(outcome.value->first().title, QStringLiteral("Uno"));
    QCOMPARE(mirror.requests().size(), 1);
    // The query reaches the mirror byte for byte as first sent.
    QCOMPARE(mirror.requests().first().rawQuery, m_previews.requests().first().rawQuery);
}

void tst_CatalogService::previewBodyCutOffIsATransportFailure()
{
    // CutOffServer ends the body partway. The test expects a TransportError rather than a
    // DecodingError, so a truncated body has to be reported as a transport failure and not as a
    // parsing one.
    CutOffServer previews(previewAnswer({previewResult("Uno", "https://audio.example/1.m4a")}));
    ServiceConfig config = m_config;
    config.previewsOrigin = previews.origin();
    m_catalog.route(catalogPath, FakeReply::json("{}", 503));

    const auto outcome = waitForOutcome(CatalogService(m_http, config).search(QStringLiteral("uno")));

    QCOMPARE(previews.requestCount(), 1);
    QVERIFY(!outcome.errorAs<DecodingError>());
    QVERIFY(outcome.errorAs<TransportError>());
}

// `resolve` builds a track right away from the fields it is given and sends no request, as the
// `requests().isEmpty()` check below confirms.
void tst_CatalogService::resolve_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<std::optional<QUrl>>("artwork");
    QTest::addColumn<QString>("cloudID");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedArtist");

    const std::optional<QUrl> art = QUrl("https://img.example/c.jpg");
    QTest::newRow("as given") << "Bésame" << "Consuelo" << art << "abcDEF12345" << "Bésame" << "Consuelo";
    QTest::newRow("empty texts") << "" << "" << std::optional<QUrl>() << "abcDEF12345" << "Sin título" << "Artista desconocido";
    // Blanks, including a no-break space, are kept as they are; only invisible controls are
    // removed.
    QTest::newRow("blanks are not empty") << " " << "\u00A0" << art << "abcDEF12345" << " " << "\u00A0";
    // The rows come from the backend: what cannot be shown goes first, and a name made only of it is none.
    QTest::newRow("override") << "\u202Eemas\u00E9B" << "Consuelo\u202E" << art << "abcDEF12345" << "emas\u00E9B" << "Consuelo";
    QTest::newRow("escape sequences") << "\u001B[1;31mBésame\u001B[0m" << "\u001B]0;x\u0007Consuelo" << art << "abcDEF12345"
                                      << "Bésame" << "Consuelo";
    QTest::newRow("NUL") << QStringLiteral("Tra\u0000ck") << QStringLiteral("Con\u0000suelo") << art << "abcDEF12345" << "Track"
                         << "Consuelo";
    // A lone newline is a control character, so the artist falls back to its default.
    QTest::newRow("only controls") << "\u202E\u202E\u202E" << "\n" << art << "abcDEF12345" << "Sin título"
                                   << "Artista desconocido";
    QTest::newRow("emoji") << "Fiesta 🎵🇲🇽" << "👩‍🎤" << art << "abcDEF12345" << "Fiesta 🎵🇲🇽" << "👩‍🎤";
    // The cloudID is only checked for characters that fit in an address: a three-character id is
    // accepted.
    QTest::newRow("length not checked") << "t" << "a" << art << "abc" << "t" << "a";
}

void tst_CatalogService::resolve()
{
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(std::optional<QUrl>, artwork);
    QFETCH(QString, cloudID);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedArtist);

    const CatalogService service(m_http, m_config);
    const Track first = service.resolve(title, artist, artwork, cloudID);
    // Two calls with the same arguments, to show that each call gives a new, non-null id.
    const Track second = service.resolve(title, artist, artwork, cloudID);

    // The artwork is passed through unchanged, nullopt included, and the watch address is built on
    // the catalog origin.
    const Shown expected{address(m_catalog.origin() + "/watch?v=" + cloudID), expectedTitle, expectedArtist,
                         "YouTube Music", artwork, false, cloudID};
    QCOMPARE(shown({first}), QList<Shown>{expected});
    QVERIFY(!first.id.isNull());
    QVERIFY(first.id != second.id);
    QVERIFY(m_catalog.requests().isEmpty());
}

void tst_CatalogService::resolveRejects_data()
{
    QTest::addColumn<QString>("cloudID");

    // An empty id and an id with spaces both make `resolve` throw instead of returning a track.
    QTest::newRow("empty") << QString();
    QTest::newRow("not part of an address") << QStringLiteral("abc DEF 123");
}

void tst_CatalogService::resolveRejects()
{
    QFETCH(QString, cloudID);
    // QFAIL runs only if no exception is thrown. An exception of another type passes the catch and
    // ends the test as an uncaught exception.
    try {
        CatalogService(m_http, m_config).resolve(QStringLiteral("t"), QStringLiteral("a"), std::nullopt, cloudID);
        QFAIL("resolved");
    } catch (const CatalogService::CatalogError &error) {
        QCOMPARE(error.code(), CatalogService::CatalogError::unavailable);
    }
}

void tst_CatalogService::artistSuggestions()
{
    // Two channel ids. Suggestions are keyed by channel, not by the name shown.
    const QString a = QStringLiteral("UCartistA");
    const QString b = QStringLiteral("UCartistB");
    // Rows 3 and 5 repeat channel a, so Ana keeps the name and artwork of row 1. Row 2's only link
    // points to an album and row 6 has no link, so neither gives an artist. Beto has no thumbnail
    // and so no artwork. The result keeps the order in which artists first appear.
    const QJsonArray rows{
        listItem(songRow("v0000000001", "Uno", songSubtitle("Ana", a), {"https://img.example/1"})),
        listItem(songRow("v0000000002", "Dos", QJsonArray{run("Álbum", "MPREb_x")}, {"https://img.example/2"})),
        listItem(songRow("v0000000003", "Tres", songSubtitle("Ana (otra)", a), {"https://img.example/3"})),
        listItem(songRow("v0000000004", "Cuatro", songSubtitle("Beto", b), {})),
        listItem(songRow("v0000000005", "Cinco", songSubtitle("Ana", a), {"https://img.example/5"})),
        listItem(songRow("v0000000006", "Seis", QJsonArray{run("Sin enlace")}, {"https://img.example/6"})),
    };
    m_catalog.route(catalogPath, FakeReply::json(answerWithRows(rows)));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).artistSuggestions(QStringLiteral("ana")));
    QVERIFY(outcome.value);
    const QList<ArtistSuggestion> expected{
        {a, "Ana", QUrl("https://img.example/1")},
        {b, "Beto", std::nullopt},
    };
    QCOMPARE(*outcome.value, expected);
    // Artist suggestions come from the catalog rows alone.
    QVERIFY(m_previews.requests().isEmpty());
}

void tst_CatalogService::artistSuggestionsWithoutFallback_data()
{
    QTest::addColumn<FakeReply>("catalogReply");
    QTest::addColumn<Expect>("expected");

    // Each kind of catalog failure reaches the caller unchanged, even though the previews route is
    // ready to answer.
    QTest::newRow("403") << FakeReply::json("{}", 403) << Expect::Unavailable;
    QTest::newRow("dropped") << FakeReply::dropped() << Expect::Transport;
    QTest::newRow("not JSON") << FakeReply::json("nope") << Expect::Decoding;
}

void tst_CatalogService::artistSuggestionsWithoutFallback()
{
    QFETCH(FakeReply, catalogReply);
    QFETCH(Expect, expected);
    m_catalog.route(catalogPath, catalogReply);
    m_previews.route(previewPath, FakeReply::json(previewAnswer({previewResult("Uno", "https://audio.example/1.m4a")})));

    const auto outcome = waitForOutcome(CatalogService(m_http, m_config).artistSuggestions(QStringLiteral("ana")));
    QVERIFY(!outcome.value);
    switch (expected) {
    case Expect::Unavailable:
        QVERIFY(outcome.errorAs<CatalogService::CatalogError>());
        break;
    case Expect::Transport:
        QVERIFY(outcome.errorAs<TransportError>());
        break;
    case Expect::Decoding:
        QVERIFY(outcome.errorAs<DecodingError>());
        break;
    }
    QVERIFY(m_previews.requests().isEmpty());
}

void tst_CatalogService::callingOffAbortsTheRequest_data()
{
    // Whether the songs half is asked, whether the token is called off before sending, and whether
    // both halves share the request.
    QTest::addColumn<bool>("songs");
    QTest::addColumn<bool>("beforeSending");
    QTest::addColumn<bool>("bothHalves");

    QTest::newRow("songs, under way") << true << false << false;
    QTest::newRow("artists, under way") << false << false << false;
    QTest::newRow("songs, called off before") << true << true << false;
    // One shared request: calling it off ends both halves, and the songs do not turn to the previews.
    QTest::newRow("songs and artists, under way") << true << false << true;
}

void tst_CatalogService::callingOffAbortsTheRequest()
{
    QFETCH(bool, songs);
    QFETCH(bool, beforeSending);
    QFETCH(bool, bothHalves);
    FakeReply slow = FakeReply::json(multiShelfAnswer());
    // A 30 s delay keeps the reply pending far longer than the test needs, so only the call-off
    // can end the search.
    slow.delayMs = 30000;
    m_catalog.route(catalogPath, slow);
    m_previews.route(previewPath, FakeReply::json(previewAnswer({previewResult("Uno", "https://audio.example/1.m4a")})));

    // Called off is no failure to warn about.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("catalog search")));
    auto cancel = std::make_shared<CancelToken>();
    // Called off either before the search starts or at the moment the server receives the request,
    // which is while the search is under way.
    if (beforeSending)
        cancel->cancel();
    else
        connect(&m_catalog, &FakeHttpServer::requestReceived, cancel.get(), &CancelToken::cancel);
    const CatalogService service(m_http, m_config);
    bool failedInTransport = false;
    // Both halves are asked before either is awaited, so they share one catalog request, as the
    // count of one below confirms.
    if (bothHalves) {
        auto songsSearch = service.search(QStringLiteral("luna"), cancel);
        auto artistsSearch = service.artistSuggestions(QStringLiteral("luna"), cancel);
        const auto songsOutcome = waitForOutcome(std::move(songsSearch));
        const auto artistsOutcome = waitForOutcome(std::move(artistsSearch));
        failedInTransport = !songsOutcome.value && songsOutcome.errorAs<TransportError>() && !artistsOutcome.value
                            && artistsOutcome.errorAs<TransportError>();
        QCOMPARE(m_catalog.requests().size(), 1);
    } else if (songs) {
        const auto outcome = waitForOutcome(service.search(QStringLiteral("luna"), cancel));
        failedInTransport = !outcome.value && outcome.errorAs<TransportError>();
    } else {
        const auto outcome = waitForOutcome(service.artistSuggestions(QStringLiteral("luna"), cancel));
        failedInTransport = !outcome.value && outcome.errorAs<TransportError>();
    }
    // A called-off search ends as a TransportError for every half that was asked.
    QVERIFY(failedInTransport);
    if (beforeSending) {
        QVERIFY(m_catalog.requests().isEmpty());
    } else {
        // The abort reaches the server asynchronously; `settle` waits up to 10 s for it, and the
        // QCOMPARE then reports a clear failure if it never came.
        settle([&] { return m_catalog.abandoned().size() == 1; }, 10000);
        QCOMPARE(m_catalog.abandoned().size(), 1);
    }
    // A search called off does not go on to the previews.
    QVERIFY(m_previews.requests().isEmpty());
}

namespace {

// How the artist half of a shared request is expected to end.
enum class Artists { Found, None, Failed };

// The rows of `answerWithRows` used by the sharing tests: two songs by two artists.
QJsonArray twoArtistsRows()
{
    // Two artists on two channels; Beto's row has no thumbnail, so his suggestion carries no
    // artwork.
    return {
        listItem(songRow("v0000000001", "Uno", songSubtitle("Ana", "UCana"), {"https://img.example/1"})),
        listItem(songRow("v0000000002", "Dos", songSubtitle("Beto", "UCbeto"), {})),
    };
}

} // namespace

// Columns: the catalog reply, the song titles expected, whether the previews are asked, and how
// the artist half ends.
void tst_CatalogService::songsAndArtistsShareOneCatalogRequest_data()
{
    QTest::addColumn<FakeReply>("catalogReply");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<bool>("previewsAsked");
    QTest::addColumn<Artists>("artists");

    // The songs keep their preview fallback; the artists never take it.
    QTest::newRow("catalog rows") << FakeReply::json(answerWithRows(twoArtistsRows())) << QStringList{"Uno", "Dos"} << false
                                  << Artists::Found;
    // An empty answer sends the songs to the previews ("Clip"), while the artists end with an
    // empty list rather than an error.
    QTest::newRow("catalog finds nothing") << FakeReply::json(answerWithRows({})) << QStringList{"Clip"} << true << Artists::None;
    // A refusal also sends the songs to the previews, but the artists report the error, since they
    // have no fallback.
    QTest::newRow("catalog refuses") << FakeReply::json("{}", 403) << QStringList{"Clip"} << true << Artists::Failed;
    QTest::newRow("catalog answers no JSON") << FakeReply::json("nope") << QStringList{"Clip"} << true << Artists::Failed;
}

void tst_CatalogService::songsAndArtistsShareOneCatalogRequest()
{
    QFETCH(FakeReply, catalogReply);
    QFETCH(QStringList, songs);
    QFETCH(bool, previewsAsked);
    QFETCH(Artists, artists);
    // Later than the second search, asked right after the first as the search screen does, so that both are
    // under way together.
    catalogReply.delayMs = 5;
    m_catalog.route(catalogPath, catalogReply);
    m_previews.route(previewPath, FakeReply::json(previewAnswer({previewResult("Clip", "https://audio.example/1.m4a")})));

    const CatalogService service(m_http, m_config);
    const auto cancel = std::make_shared<CancelToken>();
    // Same text and same token, asked back to back, which is the case that lets the two halves
    // share one request.
    auto songsSearch = service.search(QStringLiteral("ana"), cancel);
    auto artistsSearch = service.artistSuggestions(QStringLiteral("ana"), cancel);
    const auto songsOutcome = waitForOutcome(std::move(songsSearch));
    const auto artistsOutcome = waitForOutcome(std::move(artistsSearch));

    QCOMPARE(m_catalog.requestsTo(catalogPath).size(), 1);
    // The previews are asked at most once, and only in the rows where the songs had to fall back.
    QCOMPARE(m_previews.requestsTo(previewPath).size(), previewsAsked ? 1 : 0);
    QVERIFY(songsOutcome.value);
    QStringList titles;
    for (const Track &track : *songsOutcome.value)
        titles.append(track.title);
    QCOMPARE(titles, songs);
    switch (artists) {
    case Artists::Found: {
        const QList<ArtistSuggestion> expected{{"UCana", "Ana", QUrl("https://img.example/1")}, {"UCbeto", "Beto", std::nullopt}};
        QVERIFY(artistsOutcome.value);
        QCOMPARE(*artistsOutcome.value, expected);
        break;
    }
    case Artists::None:
        QVERIFY(artistsOutcome.value);
        QVERIFY(artistsOutcome.value->isEmpty());
        break;
    case Artists::Failed:
        QVERIFY(!artistsOutcome.value);
        // Any error type is accepted here; the error kinds of the artist half are covered in
        // `artistSuggestionsWithoutFallback`.
        QVERIFY(artistsOutcome.error);
        break;
    }
}

void tst_CatalogService::otherSearchesAskAgain_data()
{
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<bool>("sameToken");
    QTest::addColumn<bool>("withTokens");

    // Another text with the same token, the same text with another token, and the same text with
    // no tokens at all: a request is shared only when both the text and a non-null token match.
    QTest::newRow("another text") << QStringLiteral("beto") << true << true;
    QTest::newRow("another token") << QStringLiteral("ana") << false << true;
    QTest::newRow("no token") << QStringLiteral("ana") << true << false;
}

// Only the two halves of one search share an answer: another search, even of the same text, asks the
// catalog itself.
void tst_CatalogService::otherSearchesAskAgain()
{
    QFETCH(QString, secondText);
    QFETCH(bool, sameToken);
    QFETCH(bool, withTokens);
    FakeReply reply = FakeReply::json(answerWithRows(twoArtistsRows()));
    reply.delayMs = 5;
    m_catalog.route(catalogPath, reply);

    const CatalogService service(m_http, m_config);
    // Without tokens both pointers are null, since `second` copies `first`. Two null tokens are
    // still not enough to share a request.
    const auto first = withTokens ? std::make_shared<CancelToken>() : nullptr;
    const auto second = sameToken ? first : std::make_shared<CancelToken>();
    auto songsSearch = service.search(QStringLiteral("ana"), first);
    auto artistsSearch = service.artistSuggestions(secondText, second);
    const auto songsOutcome = waitForOutcome(std::move(songsSearch));
    const auto artistsOutcome = waitForOutcome(std::move(artistsSearch));

    QVERIFY(songsOutcome.value);
    QCOMPARE(songsOutcome.value->size(), 2);
    QVERIFY(artistsOutcome.value);
    QCOMPARE(artistsOutcome.value->size(), 2);
    const QList<RecordedRequest> requests = m_catalog.requestsTo(catalogPath);
    QCOMPARE(requests.size(), 2);
    QStringList asked;
    for (const RecordedRequest &request : requests)
        asked.append(QJsonDocument::fromJson(request.body).object().value("query").toString());
    // Both lists are sorted because the two requests may reach the server in either order.
    asked.sort();
    QStringList expected{QStringLiteral("ana"), secondText};
    expected.sort();
    QCOMPARE(asked, expected);
}

ZZ_TEST_MAIN(tst_CatalogService)
#include "tst_CatalogService.moc"
