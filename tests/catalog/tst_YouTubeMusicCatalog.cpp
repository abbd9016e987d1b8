/*
 * Tests YouTubeMusicCatalog::search() against a FakeHttpServer. It checks the exact POST the
 * search sends and how each row in the JSON answer becomes a YouTubeMusicItem or is dropped. It
 * also checks how control characters are removed from titles and artists, and the order of items
 * across shelves and nested rows. Finally, it checks how HTTP statuses, bad bodies, redirects and
 * cut-off transfers map to error types. Answers are built from the CatalogReplies helpers around
 * goodRow(), the reference row. The server and the origin in m_config live for the whole test
 * case, while routes and recorded requests are cleared before each test.
 */
#include "catalog/CatalogService.h"
#include "catalog/DecodingError.h"
#include "catalog/TransportError.h"
#include "catalog/YouTubeMusicCatalog.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"

#include "CatalogReplies.h"
#include "CutOffServer.h"
#include "FakeHttpServer.h"
#include "TaskOutcome.h"
#include "TestMain.h"

#include <QJsonDocument>

using namespace CatalogReplies;

namespace {

const QString searchPath = QStringLiteral("/youtubei/v1/search");
// The artist a row gets when no usable artist text is found.
const QString unknownArtist = QStringLiteral("Artista desconocido");

// Builds the URL from UTF-8 text so that accented literals survive.
QUrl address(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

// The reference row of the table: every member present and well formed.
QJsonObject goodRow()
{
    // The second column's runs hold a title-like text, a separator, an artist link whose browseId
    // starts with UC, another separator and an album link. The last of the two thumbnails is the
    // one goodItem() expects.
    return songRow(QStringLiteral("abcDEF12345"), QStringLiteral("Bésame"),
                   QJsonArray{run(QStringLiteral("Canción")), run(QStringLiteral(" • ")),
                              run(QStringLiteral("Consuelo"), QStringLiteral("UCartistA")),
                              run(QStringLiteral(" • ")), run(QStringLiteral("Álbum"), QStringLiteral("MPREb_1"))},
                   {QStringLiteral("https://img.example/a=w60"), QStringLiteral("https://img.example/a=w120")});
}

// What goodRow() must decode to: the title from the first column, the artist and its id from the
// UC-linked run, and the last thumbnail.
YouTubeMusicItem goodItem()
{
    return {QStringLiteral("abcDEF12345"), QStringLiteral("Bésame"), QStringLiteral("Consuelo"), QStringLiteral("UCartistA"),
            address("https://img.example/a=w120")};
}

// Both helpers take the object by value, so each returns a changed copy and goodRow() is rebuilt
// untouched.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

QJsonObject without(QJsonObject object, const QString &key)
{
    object.remove(key);
    return object;
}

QJsonObject withColumns(const QJsonArray &columns)
{
    return with(goodRow(), QStringLiteral("flexColumns"), columns);
}

QJsonObject titleColumn()
{
    return column(QJsonArray{run(QStringLiteral("Bésame"))});
}

} // namespace

class tst_YouTubeMusicCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void request_data();
    void request();
    void rows_data();
    void rows();
    void outsideText_data();
    void outsideText();
    void multiShelfAnswerInArrayOrder();
    void nestedRowFollowsItsParent();
    void failures_data();
    void failures();
    void followsRedirectToAnotherHost();
    void bodyCutOffIsATransportFailure();

private:
    Http m_http;
    ServiceConfig m_config;
    QList<YouTubeMusicItem> searchFor(const QString &query);

    FakeHttpServer m_server;
};

void tst_YouTubeMusicCatalog::initTestCase()
{
    // A trailing slash in the configuration must not double the path's.
    m_config.catalogOrigin = m_server.origin() + QLatin1Char('/');
}

void tst_YouTubeMusicCatalog::init()
{
    // Clearing routes and the request log before each test and data row keeps checks such as
    // requests().size() == 1 exact.
    m_server.clearRoutes();
    m_server.clearRequests();
}

QList<YouTubeMusicItem> tst_YouTubeMusicCatalog::searchFor(const QString &query)
{
    // A failed search only logs a warning and yields an empty list, so the caller's count checks
    // fail rather than the test stopping here.
    const auto outcome = waitForOutcome(YouTubeMusicCatalog(m_http, m_config.catalogOrigin).search(query));
    if (!outcome.value)
        qWarning("the search threw");
    return outcome.value.value_or(QList<YouTubeMusicItem>{});
}

void tst_YouTubeMusicCatalog::request_data()
{
    QTest::addColumn<QString>("query");

    // Characters that are special in URLs and JSON; the query must reach the server unchanged as
    // the body's query member, blanks included.
    QTest::newRow("reserved characters") << QStringLiteral("C++ & Me = 1+1");
    QTest::newRow("accents, quotes, slashes") << QStringLiteral("Canción \"ñ\" \\ / ?#");
    QTest::newRow("surrounding blanks kept") << QStringLiteral("  luna  ");
}

void tst_YouTubeMusicCatalog::request()
{
    QFETCH(QString, query);
    // An empty object is a valid answer with no rows, so the search succeeds with an empty list.
    m_server.route(searchPath, FakeReply::json("{}"));

    const auto outcome = waitForOutcome(YouTubeMusicCatalog(m_http, m_config.catalogOrigin).search(query));
    QVERIFY(outcome.value);
    QVERIFY(outcome.value->isEmpty());

    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest seen = m_server.requests().first();
    QCOMPARE(seen.method, QByteArray("POST"));
    QCOMPARE(seen.path, searchPath);
    // Only prettyPrint=false goes in the query string; the search text travels in the body.
    QCOMPARE(seen.rawQuery, QByteArray("prettyPrint=false"));

    const QString origin = m_server.origin();
    const QList<std::pair<QByteArray, QByteArray>> expected{
        {"Content-Type", "application/json"},
        {"X-YouTube-Client-Name", "67"},
        {"X-YouTube-Client-Version", "1.20260114.01.00"},
        {"Origin", origin.toUtf8()},
        {"Referer", origin.toUtf8() + "/"},
        {"User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36"},
    };
    // Each header must appear once, and its position must come after the previous expected
    // header's position.
    qsizetype previous = -1;
    for (const auto &[name, value] : expected) {
        QCOMPARE(seen.headerCount(name), 1);
        QCOMPARE(seen.header(name), value);
        // The six leave in this order.
        qsizetype position = -1;
        for (qsizetype i = 0; i < seen.headers.size(); ++i) {
            if (seen.headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
                position = i;
        }
        QVERIFY2(position > previous, name.constData());
        previous = position;
    }

    // The body must be compact JSON, with no newlines and no space after a key's colon.
    QVERIFY2(!seen.body.contains('\n') && !seen.body.contains("\": "), seen.body.constData());
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(seen.body, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject client{{"clientName", "WEB_REMIX"}, {"clientVersion", "1.20260114.01.00"}, {"hl", "es"}, {"gl", "MX"}};
    const QJsonObject expectedBody{{"context", QJsonObject{{"client", client}}},
                                   {"query", query},
                                   {"params", "ReHHBRWFVZtEDDnSUAUGZYWPZG=="}};
    // The body is compared as a whole, so any extra member fails the test.
    QCOMPARE(body.object(), expectedBody);
}

void tst_YouTubeMusicCatalog::rows_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QList<YouTubeMusicItem>>("expected");

    const QList<YouTubeMusicItem> none;
    const YouTubeMusicItem good = goodItem();
    // Copies goodItem(), applies one change and wraps the result in a one-item list, so each row
    // states only how it differs.
    auto item = [&](auto change) {
        YouTubeMusicItem changed = good;
        change(changed);
        return QList<YouTubeMusicItem>{changed};
    };
    const QJsonObject run0 = run(QStringLiteral("Canción"));

    QTest::newRow("complete row") << goodRow() << QList<YouTubeMusicItem>{good};

    // The identifier and the title are required.
    QTest::newRow("no playlistItemData") << without(goodRow(), "playlistItemData") << none;
    QTest::newRow("playlistItemData not an object")
        << with(goodRow(), "playlistItemData", QJsonArray{QJsonObject{{"videoId", "abcDEF12345"}}}) << none;
    QTest::newRow("no videoId") << with(goodRow(), "playlistItemData", QJsonObject{{"playlistSetVideoId", "x"}}) << none;
    QTest::newRow("empty videoId") << with(goodRow(), "playlistItemData", QJsonObject{{"videoId", ""}}) << none;
    QTest::newRow("numeric videoId") << with(goodRow(), "playlistItemData", QJsonObject{{"videoId", 12345}}) << none;
    QTest::newRow("no flexColumns") << without(goodRow(), "flexColumns") << none;
    QTest::newRow("empty flexColumns") << withColumns({}) << none;
    // A non-object among the columns or the title runs drops the whole row rather than skipping
    // the bad entry.
    QTest::newRow("a column that is not an object") << withColumns({titleColumn(), "Consuelo"}) << none;
    QTest::newRow("empty title") << withColumns({column({run(QString())})}) << none;
    QTest::newRow("title not a string") << withColumns({column({QJsonObject{{"text", 7}}})}) << none;
    QTest::newRow("title column without runs")
        << withColumns({QJsonObject{{"musicResponsiveListItemFlexColumnRenderer", QJsonObject{{"text", QJsonObject{}}}}}})
        << none;
    QTest::newRow("title runs holding a non-object") << withColumns({column({run(QStringLiteral("Bésame")), 3})}) << none;

    // The artist.
    QTest::newRow("single column") << withColumns({titleColumn()}) << item([&](YouTubeMusicItem &i) {
        i.artist = unknownArtist;
        i.artistID.reset();
    });
    // When no run's browseId starts with UC, the first run's text becomes the artist and no id is
    // kept, even though another run has a link.
    QTest::newRow("no UC run: first run's text, no identifier")
        << withColumns({titleColumn(), column({run(QStringLiteral("Sencillo")), run(QStringLiteral("Consuelo"), QStringLiteral("MPREb_9"))})})
        << item([&](YouTubeMusicItem &i) {
               i.artist = QStringLiteral("Sencillo");
               i.artistID.reset();
           });
    // The UC run is found wherever it stands; an album link before it is passed over.
    QTest::newRow("album link before the artist link")
        << withColumns({titleColumn(), column({run(QStringLiteral("Álbum"), QStringLiteral("MPREb_9")),
                                               run(QStringLiteral("Consuelo"), QStringLiteral("UCartistA"))})})
        << QList<YouTubeMusicItem>{good};
    // The prefix must be at the start of the browseId: xUCartist is not taken.
    QTest::newRow("browseId merely containing UC")
        << withColumns({titleColumn(), column({run(QStringLiteral("Otro"), QStringLiteral("xUCartist"))})})
        << item([&](YouTubeMusicItem &i) {
               i.artist = QStringLiteral("Otro");
               i.artistID.reset();
           });
    // The id comes from the UC run, and when that run has no text the artist falls back to the
    // first run's text.
    QTest::newRow("artist run without text keeps its identifier")
        << withColumns({titleColumn(), column({run0, without(run(QString(), QStringLiteral("UCartistA")), "text")})})
        << item([&](YouTubeMusicItem &i) { i.artist = QStringLiteral("Canción"); });
    // With no string text in any run, the artist becomes the unknown-artist text but the UC id is
    // still kept.
    QTest::newRow("no text anywhere")
        << withColumns({titleColumn(), column({QJsonObject{{"text", 1}}, with(run(QString(), QStringLiteral("UCartistA")), "text", QJsonValue())})})
        << item([&](YouTubeMusicItem &i) { i.artist = unknownArtist; });
    // An empty string is still text: it is kept as the artist rather than replaced.
    QTest::newRow("empty artist text is kept")
        << withColumns({titleColumn(), column({run(QString(), QStringLiteral("UCartistA"))})})
        << item([&](YouTubeMusicItem &i) { i.artist = QString(); });
    // A non-object in the artist runs discards the artist column entirely, giving the unknown
    // artist and no id.
    QTest::newRow("artist runs holding a non-object")
        << withColumns({titleColumn(), column({run(QStringLiteral("Consuelo"), QStringLiteral("UCartistA")), QJsonValue()})})
        << item([&](YouTubeMusicItem &i) {
               i.artist = unknownArtist;
               i.artistID.reset();
           });
    // A non-string browseId loses only the id; the run's text is still used as the artist.
    QTest::newRow("browseId not a string")
        << withColumns({titleColumn(), column({QJsonObject{{"text", "Consuelo"},
                                                           {"navigationEndpoint", QJsonObject{{"browseEndpoint", QJsonObject{{"browseId", 1}}}}}}})})
        << item([&](YouTubeMusicItem &i) { i.artistID.reset(); });

    // The artwork.
    QTest::newRow("no thumbnail") << without(goodRow(), "thumbnail") << item([](YouTubeMusicItem &i) { i.artworkURL.reset(); });
    QTest::newRow("single thumbnail") << with(goodRow(), "thumbnail", thumbnail({QStringLiteral("https://img.example/only")}))
                                      << item([](YouTubeMusicItem &i) { i.artworkURL = address("https://img.example/only"); });
    // Only the last thumbnail is considered. If it has no scheme or is not a valid URL, there is
    // no artwork, even though an earlier entry is good.
    QTest::newRow("last thumbnail without scheme")
        << with(goodRow(), "thumbnail", thumbnail({QStringLiteral("https://img.example/a"), QStringLiteral("//img.example/b")}))
        << item([](YouTubeMusicItem &i) { i.artworkURL.reset(); });
    QTest::newRow("last thumbnail not an address")
        << with(goodRow(), "thumbnail", thumbnail({QStringLiteral("https://img.example/a"), QStringLiteral("https://img example/b c")}))
        << item([](YouTubeMusicItem &i) { i.artworkURL.reset(); });
    QTest::newRow("empty thumbnail list")
        << with(goodRow(), "thumbnail", thumbnail({})) << item([](YouTubeMusicItem &i) { i.artworkURL.reset(); });
    // A non-object in the thumbnail list discards the artwork, even with a valid entry before it.
    QTest::newRow("thumbnail list holding a non-object")
        << with(goodRow(), "thumbnail",
                QJsonObject{{"musicThumbnailRenderer",
                             QJsonObject{{"thumbnail", QJsonObject{{"thumbnails", QJsonArray{QJsonObject{{"url", "https://img.example/a"}}, "x"}}}}}}})
        << item([](YouTubeMusicItem &i) { i.artworkURL.reset(); });
}

void tst_YouTubeMusicCatalog::rows()
{
    QFETCH(QJsonObject, row);
    QFETCH(QList<YouTubeMusicItem>, expected);

    // A good row after the one under test shows that a bad row is dropped, not the answer.
    const QJsonObject after = songRow(QStringLiteral("zzzZZZ00000"), QStringLiteral("Después"), {}, {});
    m_server.route(searchPath, FakeReply::json(answerWithRows({listItem(row), listItem(after)})));

    const QList<YouTubeMusicItem> items = searchFor(QStringLiteral("q"));
    // expected holds either no item, for a dropped row, or one item. So the answer must have one
    // more: 1 item for a dropped row, 2 for a kept one.
    QCOMPARE(items.size(), expected.size() + 1);
    QCOMPARE(items.mid(0, expected.size()), expected);
    QCOMPARE(items.last().videoID, QStringLiteral("zzzZZZ00000"));
    // The trailing row has no columns and no thumbnails, so it also checks the defaults: the
    // unknown artist and no artwork.
    QCOMPARE(items.last().artist, unknownArtist);
    QVERIFY(!items.last().artworkURL);
}

void tst_YouTubeMusicCatalog::outsideText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    // An empty title: the row gives nothing, as a row with an empty title does.
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownArtist");

    QTest::newRow("plain") << "Bésame" << "Consuelo" << "Bésame" << "Consuelo";
    // U+202E is removed wherever it stands; the visible letters stay in their stored order.
    QTest::newRow("override") << "\u202Eemas\u00E9B" << "Consuelo \u202Eolos" << "emas\u00E9B" << "Consuelo olos";
    // Terminal escape sequences are removed whole, with their parameters and the link target, not
    // just the escape character.
    QTest::newRow("escape sequences") << "\u001B[1;31mBésame\u001B[0m" << "\u001B]8;;https://x.example/\u001B\\Consuelo"
                                      << "Bésame" << "Consuelo";
    // QStringLiteral keeps the embedded NUL; a plain char literal would end the string there.
    QTest::newRow("NUL") << QStringLiteral("Tra\u0000ck") << QStringLiteral("Con\u0000suelo") << "Track" << "Consuelo";
    // An artist left empty after cleaning becomes the unknown-artist text.
    QTest::newRow("artist of only controls") << "Bésame" << "\u202E\u202E\u202E" << "Bésame" << unknownArtist;
    // A title left empty after cleaning drops the row, so shownArtist is never used.
    QTest::newRow("title of only controls") << QStringLiteral("\u0000\u001B[0m\u202E") << "Consuelo" << "" << "";
    // The joiner inside the emoji sequence and the flag pair are kept, so not every invisible
    // character is removed.
    QTest::newRow("emoji") << "Fiesta 🎵🇲🇽" << "👩‍🎤" << "Fiesta 🎵🇲🇽" << "👩‍🎤";
}

void tst_YouTubeMusicCatalog::outsideText()
{
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownArtist);
    const QJsonObject row = songRow(QStringLiteral("abcDEF12345"), title, QJsonArray{run(artist, QStringLiteral("UCartistA"))}, {});
    const QJsonObject after = songRow(QStringLiteral("zzzZZZ00000"), QStringLiteral("Después"), {}, {});
    m_server.route(searchPath, FakeReply::json(answerWithRows({listItem(row), listItem(after)})));

    const QList<YouTubeMusicItem> items = searchFor(QStringLiteral("q"));

    QList<YouTubeMusicItem> expected;
    // An empty shownTitle means the row under test is expected to be dropped.
    if (!shownTitle.isEmpty())
        expected.append({QStringLiteral("abcDEF12345"), shownTitle, shownArtist, QStringLiteral("UCartistA"), std::nullopt});
    expected.append({QStringLiteral("zzzZZZ00000"), QStringLiteral("Después"), unknownArtist, std::nullopt, std::nullopt});
    QCOMPARE(items, expected);
}

void tst_YouTubeMusicCatalog::multiShelfAnswerInArrayOrder()
{
    m_server.route(searchPath, FakeReply::json(multiShelfAnswer()));

    const QList<YouTubeMusicItem> items = searchFor(QStringLiteral("luna"));
    const QString zoe = QStringLiteral("UCartist0000000000000001");
    const QList<YouTubeMusicItem> expected{
        {"card0000001", "Luna", "Zoé", zoe, address("https://img.example/card1=w120")},
        {"card0000002", "Soñé", "Zoé", zoe, address("https://img.example/card2=w120")},
        {"song0000001", "Luna de Xelajú", "Paco Músico", QStringLiteral("UCartist0000000000000002"),
         address("https://img.example/song1=w120")},
        // No run links an artist: the first run's text stands as the artist.
        {"song0000002", "Lunita", "Canción", std::nullopt, address("https://img.example/song2=w120")},
        {"vid00000001", "Luna (en vivo)", "Zoé", zoe, address("https://img.example/vid1=w400")},
        {"vid00000002", "Luna (video oficial)", "Zoé", zoe, address("https://img.example/vid2=w400")},
    };
    // Items follow the order their rows appear in the JSON, shelf by shelf.
    QCOMPARE(items, expected);
}

void tst_YouTubeMusicCatalog::nestedRowFollowsItsParent()
{
    QJsonObject outer = songRow(QStringLiteral("outer000001"), QStringLiteral("Fuera"), {}, {});
    // A row nested inside another row's menu is listed right after its parent and before the next
    // top-level row, following document order.
    outer.insert("menu", QJsonObject{{"items", QJsonArray{listItem(songRow(QStringLiteral("inner000001"), QStringLiteral("Dentro"), {}, {}))}}});
    const QJsonObject last = songRow(QStringLiteral("last0000001"), QStringLiteral("Al final"), {}, {});
    m_server.route(searchPath, FakeReply::json(answerWithRows({listItem(outer), listItem(last)})));

    QStringList ids;
    for (const YouTubeMusicItem &item : searchFor(QStringLiteral("q")))
        ids.append(item.videoID);
    QCOMPARE(ids, (QStringList{"outer000001", "inner000001", "last0000001"}));
}

// Which result each failures row expects: items, a CatalogError with the unavailable code, a
// TransportError, or a DecodingError.
enum class Outcome { Items, Unavailable, Transport, Decoding };

void tst_YouTubeMusicCatalog::failures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<Outcome>("outcome");

    const QByteArray rows = answerWithRows({listItem(goodRow())});
    QTest::newRow("200 with rows") << FakeReply::json(rows) << Outcome::Items;
    // Each non-200 status here is reported as unavailable, whatever the body holds.
    QTest::newRow("204 with a body") << FakeReply::json(rows, 204) << Outcome::Unavailable;
    QTest::newRow("304 with a body") << FakeReply::json(rows, 304) << Outcome::Unavailable;
    QTest::newRow("403") << FakeReply::json(rows, 403) << Outcome::Unavailable;
    QTest::newRow("500") << FakeReply::json(rows, 500) << Outcome::Unavailable;
    QTest::newRow("dropped connection") << FakeReply::dropped() << Outcome::Transport;
    QTest::newRow("not JSON") << FakeReply::json("<html>captcha</html>") << Outcome::Decoding;
    QTest::newRow("truncated JSON") << FakeReply::json(rows.left(rows.size() / 2)) << Outcome::Decoding;
    // A top-level array parses as JSON but is reported as unavailable, while a bare number is a
    // decoding error.
    QTest::newRow("top level array") << FakeReply::json("[" + rows + "]") << Outcome::Unavailable;
    QTest::newRow("top level number") << FakeReply::json("42") << Outcome::Decoding;
}

void tst_YouTubeMusicCatalog::failures()
{
    QFETCH(FakeReply, reply);
    QFETCH(Outcome, outcome);
    m_server.route(searchPath, reply);

    const auto result = waitForOutcome(YouTubeMusicCatalog(m_http, m_config.catalogOrigin).search(QStringLiteral("q")));
    switch (outcome) {
    case Outcome::Items:
        QVERIFY(result.value);
        QCOMPARE(*result.value, QList<YouTubeMusicItem>{goodItem()});
        break;
    case Outcome::Unavailable:
        QVERIFY(result.errorAs<CatalogService::CatalogError>());
        QCOMPARE(result.errorAs<CatalogService::CatalogError>()->code(), CatalogService::CatalogError::unavailable);
        break;
    case Outcome::Transport:
        QVERIFY(result.errorAs<TransportError>());
        QVERIFY(result.errorAs<TransportError>()->error() != QNetworkReply::NoError);
        break;
    case Outcome::Decoding:
        QVERIFY(result.errorAs<DecodingError>());
        break;
    }
}

void tst_YouTubeMusicCatalog::followsRedirectToAnotherHost()
{
    FakeHttpServer mirror;
    mirror.route(searchPath, FakeReply::json(answerWithRows({listItem(goodRow())})));
    // 307 keeps the method and the body.
    m_server.route(searchPath, {307, {{"Location", mirror.origin().toUtf8() + "/youtubei/v1/search?prettyPrint=false"}},
                                {}, 0, false});

    // The search follows the 307 to the other server's origin on its own.
    const auto result = waitForOutcome(YouTubeMusicCatalog(m_http, m_config.catalogOrigin).search(QStringLiteral("q")));

    QVERIFY(result.value);
    QCOMPARE(*result.value, QList<YouTubeMusicItem>{goodItem()});
    // The mirror got exactly one request, with the same method, body and client header as the
    // original.
    QCOMPARE(mirror.requests().size(), 1);
    // m_server recorded the original POST before answering with the redirect.
    const RecordedRequest &first = m_server.requests().first();
    const RecordedRequest &moved = mirror.requests().first();
    QCOMPARE(moved.method, QByteArray("POST"));
    QCOMPARE(moved.body, first.body);
    QCOMPARE(moved.header("X-YouTube-Client-Name"), QByteArray("67"));
}

void tst_YouTubeMusicCatalog::bodyCutOffIsATransportFailure()
{
    // Half of a good answer would read as broken JSON: the cut must show as the transfer's failure.
    CutOffServer server(answerWithRows({listItem(goodRow())}));

    // The catalog points straight at the cutting server's origin.
    const auto result = waitForOutcome(YouTubeMusicCatalog(m_http, server.origin()).search(QStringLiteral("q")));

    // Exactly one request: the cut transfer is not retried.
    QCOMPARE(server.requestCount(), 1);
    // The partial body must not surface as a DecodingError; the error must be a transport error
    // with a real network error code.
    QVERIFY(!result.errorAs<DecodingError>());
    QVERIFY(result.errorAs<TransportError>());
    QVERIFY(result.errorAs<TransportError>()->error() != QNetworkReply::NoError);
}

ZZ_TEST_MAIN(tst_YouTubeMusicCatalog)
#include "tst_YouTubeMusicCatalog.moc"
