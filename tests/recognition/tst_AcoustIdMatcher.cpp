/*
 * Tests AcoustIdMatcher::lookup against a FakeHttpServer. Each test routes one canned reply at
 * lookupPath and builds a matcher whose ServiceConfig points at that server. It then blocks on the
 * lookup coroutine with QCoro::waitFor and checks either the recorded request or the returned
 * SongMatch. init empties routes and recorded requests before every test, so request counts only
 * ever see that test's own lookup. Reply bodies are built as raw JSON text by answer and
 * withReleaseGroup, except in outsideText, which builds them with QJsonDocument.
 */
#include "recognition/AcoustIdMatcher.h"

#include "platform/Http.h"
#include "platform/ServiceConfig.h"

#include "FakeHttpServer.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

// QTest::addColumn and QFETCH need this registration to carry the expected result as a column.
Q_DECLARE_METATYPE(std::optional<SongMatch>)

namespace {

const QString lookupPath = QStringLiteral("/v2/lookup");
// Only the string and the 14 reach the request: they appear as the "fingerprint" and "duration"
// fields, and the first member is in none of the expected form fields.
const AudioFingerprint fingerprint{{1, 2, 3}, "AQAAE0mUaEkSRZEGAA-_", 14};

// Decodes an urlencoded body into ordered pairs, so the comparison also checks field order. For
// example, "client=k%2By%20%26z" gives ("client", "k+y &z"). fromPercentEncoding decodes only %XX
// and leaves "+" as it is, which is why the raw body is also checked separately.
QList<std::pair<QString, QString>> formFields(const QByteArray &body)
{
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.append({QUrl::fromPercentEncoding(pair.left(equals)), QUrl::fromPercentEncoding(pair.mid(equals + 1))});
    }
    return fields;
}

// Builds the expected match. A null argument leaves that field absent. A release group id becomes
// a cover URL with the id placed as given, so callers pass it in the lower-case form the matcher
// is expected to produce.
std::optional<SongMatch> song(const char *title, const char *artist, const char *releaseGroup)
{
    MatchedSong item;
    if (title)
        item.title = QString::fromUtf8(title);
    if (artist)
        item.artist = QString::fromUtf8(artist);
    if (releaseGroup)
        item.artworkURL = QUrl(QStringLiteral("https://coverartarchive.org/release-group/%1/front-500").arg(releaseGroup));
    return SongMatch{item};
}

// A recording as the service describes it with meta=recordings releasegroups.
const QByteArray cielito = R"({"id":"b1a9c0e9-d987-4042-ae91-78d6a3267d69","title":"Cielito lindo","duration":187,
  "artists":[{"id":"a1","name":"Ana","joinphrase":" & "},{"id":"a2","name":"Beto","joinphrase":" feat. "},{"id":"a3","name":"Ceci"}],
  "releasegroups":[{"id":"6e2a3b4c-0000-4000-8000-00000000abcd","title":"Canciones","type":"Album"},{"id":"other"}]})";
// It has no duration, a single artist without a joinphrase, and a release group with only an id,
// so none of those extra members are required.
const QByteArray other = R"({"id":"c2","title":"Otra","artists":[{"id":"a9","name":"Dani"}],)"
                         R"("releasegroups":[{"id":"0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f6"}]})";

// A recording of "T" by "A" whose first release group has this id, written into the JSON text as it is.
QByteArray withReleaseGroup(const QByteArray &id)
{
    return R"({"id":"r1","score":0.7,"recordings":[{"id":"c3","title":"T","artists":[{"name":"A"}],"releasegroups":[{"id":")"
        + id + R"("}]}]})";
}

// Joins already comma-separated result objects into an ok answer; answer({}) gives an empty
// results list.
QByteArray answer(const QByteArray &results)
{
    return R"({"status":"ok","results":[)" + results + "]}";
}

} // namespace

class tst_AcoustIdMatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void request();
    void replies_data();
    void replies();
    void outsideText_data();
    void outsideText();
    void noAnswer();
    void noKeyNoRequest();

private:
    // The service at the fake server, with this client key.
    ServiceConfig config(const QString &key, const QString &suffix = {}) const;

    // Both members live across all test functions, which is why init must reset the server's
    // state.
    Http m_http;
    FakeHttpServer m_server;
};

// The suffix is appended to the server origin as is.
ServiceConfig tst_AcoustIdMatcher::config(const QString &key, const QString &suffix) const
{
    ServiceConfig config;
    config.recognitionURL = m_server.origin() + suffix;
    config.recognitionKey = key;
    return config;
}

void tst_AcoustIdMatcher::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void tst_AcoustIdMatcher::request()
{
    // An empty results list makes lookup return nullopt; this test only inspects what was sent.
    m_server.route(lookupPath, FakeReply::json(answer({})));
    // The key holds "+", a space and "&" to exercise encoding. The "/" suffix must still yield a
    // path of exactly /v2/lookup, with no doubled slash.
    AcoustIdMatcher matcher(m_http, config(QStringLiteral("k+y &z"), QStringLiteral("/")));

    QCOMPARE(QCoro::waitFor(matcher.lookup(fingerprint)), std::nullopt);

    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest &request = m_server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, lookupPath);
    // Every parameter travels in the POST body, and the URL carries no query.
    QCOMPARE(request.rawQuery, QByteArray());
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Exactly one User-Agent header is allowed, not a default one plus a custom one.
    QCOMPARE(request.headerCount("User-Agent"), 1);
    QCOMPARE(request.header("User-Agent"), QByteArray("ZeduZizuz/1.0.8"));
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("client"), QStringLiteral("k+y &z")},
        {QStringLiteral("meta"), QStringLiteral("recordings releasegroups compress")},
        {QStringLiteral("duration"), QStringLiteral("14")},
        {QStringLiteral("fingerprint"), QStringLiteral("AQAAE0mUaEkSRZEGAA-_")},
    };
    QCOMPARE(formFields(request.body), expected);
    // Reserved characters are encoded, "+" included, which a server reads as a space otherwise.
    QVERIFY(request.body.startsWith("client=k%2By%20%26z&"));
}

void tst_AcoustIdMatcher::replies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<std::optional<SongMatch>>("expected");

    const std::optional<SongMatch> none;
    // The artist reads "Ana & Beto feat. Ceci" because each name is followed by its joinphrase and
    // the last artist has none. Only the first release group supplies the cover.
    const std::optional<SongMatch> cielitoSong =
        song("Cielito lindo", "Ana & Beto feat. Ceci", "6e2a3b4c-0000-4000-8000-00000000abcd");

    // With two recordings in one result, the first one (Cielito lindo) is taken.
    QTest::newRow("match") << FakeReply::json(answer(R"({"id":"r1","score":0.93,"recordings":[)" + cielito + "," + other + "]}"))
                           << cielitoSong;
    // A result that passes the score but has no recording yields a SongMatch with no mediaItem,
    // which is distinct from nullopt.
    QTest::newRow("match without recording")
        << FakeReply::json(answer(R"({"id":"r1","score":0.8})")) << std::optional<SongMatch>(SongMatch{});
    QTest::newRow("match with an empty recording list")
        << FakeReply::json(answer(R"({"id":"r1","score":0.8,"recordings":[]})")) << std::optional<SongMatch>(SongMatch{});
    // The 0.9 result has no recordings and is passed over for the later 0.6 result that has one.
    QTest::newRow("a later result with a recording goes first")
        << FakeReply::json(answer(R"({"id":"r1","score":0.9},{"id":"r2","score":0.6,"recordings":[)" + cielito + "]}"))
        << cielitoSong;
    // Together with the next row, this places the cutoff above 0.49 and at or below 0.5.
    QTest::newRow("low score") << FakeReply::json(answer(R"({"id":"r1","score":0.49,"recordings":[)" + cielito + "]}"))
                               << none;
    QTest::newRow("low score, then a match")
        << FakeReply::json(answer(R"({"id":"r1","score":0.3,"recordings":[)" + cielito + R"(]},{"id":"r2","score":0.5,"recordings":[)"
                                  + other + "]}"))
        << song("Otra", "Dani", "0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f6");
    // A recording with only an id still yields a MatchedSong, but with every field empty.
    QTest::newRow("recording known by its id only")
        << FakeReply::json(answer(R"({"id":"r1","score":0.7,"recordings":[{"id":"c3"}]})")) << std::optional<SongMatch>(SongMatch{MatchedSong{}});
    QTest::newRow("recording without release group")
        << FakeReply::json(answer(R"({"id":"r1","score":0.7,"recordings":[{"id":"c3","title":"T","artists":[{"name":"A"}]}]})"))
        << song("T", "A", nullptr);
    // The id becomes part of the cover's address: anything but a plain UUID could name another cover.
    QTest::newRow("release group id in upper case")
        << FakeReply::json(answer(withReleaseGroup("0D4F3E2A-5B6C-4D7E-8F90-A1B2C3D4E5F6")))
        << song("T", "A", "0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f6");
    // Upper-case ids are lowercased. This and every following malformed id drops only the artwork,
    // while title and artist are kept.
    QTest::newRow("release group id with a lone surrogate")
        << FakeReply::json(answer(withReleaseGroup(R"(0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f\ud800)"))) << song("T", "A", nullptr);
    QTest::newRow("release group id that is only a lone surrogate")
        << FakeReply::json(answer(withReleaseGroup(R"(\ud800)"))) << song("T", "A", nullptr);
    // A digit from another script must not pass a check that should accept only ASCII hex.
    QTest::newRow("release group id with a non-ASCII digit")
        << FakeReply::json(answer(withReleaseGroup(R"(0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f\u0666)"))) << song("T", "A", nullptr);
    QTest::newRow("release group id that is not a UUID")
        << FakeReply::json(answer(withReleaseGroup("rg-9"))) << song("T", "A", nullptr);
    QTest::newRow("release group id with a path")
        << FakeReply::json(answer(withReleaseGroup("../release/0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f6"))) << song("T", "A", nullptr);
    QTest::newRow("release group id in braces")
        << FakeReply::json(answer(withReleaseGroup("{0d4f3e2a-5b6c-4d7e-8f90-a1b2c3d4e5f6}"))) << song("T", "A", nullptr);
    // This is 36 characters, the same length as a hyphenated UUID, so length alone must not accept
    // it.
    QTest::newRow("release group id without hyphens")
        << FakeReply::json(answer(withReleaseGroup("0d4f3e2a5b6c4d7e8f90a1b2c3d4e5f60000"))) << song("T", "A", nullptr);
    QTest::newRow("no result") << FakeReply::json(answer({})) << none;
    // From here on, every failure yields nullopt rather than an empty SongMatch.
    QTest::newRow("error status")
        << FakeReply::json(R"({"status":"error","error":{"code":4,"message":"invalid API key"}})", 400) << none;
    // A 503 fails even though its body would otherwise be a valid match, so the HTTP status is
    // checked before the body.
    QTest::newRow("server error") << FakeReply::json(answer(R"({"id":"r1","score":0.9})"), 503) << none;
    QTest::newRow("error in a 200 answer")
        << FakeReply::json(R"({"status":"error","error":{"code":3,"message":"invalid fingerprint"}})") << none;
    // A wrongly typed score rejects the whole answer rather than skipping that result.
    QTest::newRow("score that is not a number")
        << FakeReply::json(answer(R"({"id":"r1","score":"0.9","recordings":[)" + cielito + "]}")) << none;
    QTest::newRow("not JSON") << FakeReply::json("<html>busy</html>") << none;
    // Strict reading: a value of another type spoils the answer rather than reading as absent.
    QTest::newRow("title that is not text")
        << FakeReply::json(answer(R"({"id":"r1","score":0.7,"recordings":[{"id":"c3","title":7}]})")) << none;
    QTest::newRow("artist that is not an object")
        << FakeReply::json(answer(R"({"id":"r1","score":0.7,"recordings":[{"id":"c3","title":"T","artists":["A"]}]})"))
        << none;
    QTest::newRow("recordings that are not a list")
        << FakeReply::json(answer(R"({"id":"r1","score":0.7,"recordings":{"id":"c3"}})")) << none;
    // A missing results member fails the same way as an empty results list.
    QTest::newRow("ok without results") << FakeReply::json(R"({"status":"ok"})") << none;
    // JSON null is treated as absent, unlike a value of the wrong type, which rejects the answer.
    QTest::newRow("null members read as absent")
        << FakeReply::json(answer(R"({"id":"r1","score":0.7,"recordings":[{"id":"c3","title":"T","artists":null,"releasegroups":null}]})"))
        << song("T", nullptr, nullptr);
}

// Each level's has_value is compared before dereferencing, so a mismatch fails the test instead of
// reading an empty optional. The single-request check means no reply, error or not, triggers a
// retry.
void tst_AcoustIdMatcher::replies()
{
    QFETCH(FakeReply, reply);
    QFETCH(std::optional<SongMatch>, expected);
    m_server.route(lookupPath, reply);
    AcoustIdMatcher matcher(m_http, config(QStringLiteral("key")));

    const std::optional<SongMatch> match = QCoro::waitFor(matcher.lookup(fingerprint));

    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(match.has_value(), expected.has_value());
    if (match) {
        QCOMPARE(match->mediaItem.has_value(), expected->mediaItem.has_value());
        if (match->mediaItem) {
            QCOMPARE(match->mediaItem->title, expected->mediaItem->title);
            QCOMPARE(match->mediaItem->artist, expected->mediaItem->artist);
            QCOMPARE(match->mediaItem->artworkURL, expected->mediaItem->artworkURL);
        }
    }
}

// Control, escape and direction-override characters are removed from title and artist. Whole
// escape sequences go, such as ESC[31m and the ESC]0;x…BEL form. Text left empty becomes absent,
// while emoji, including a zero-width-joiner sequence, stay untouched.
void tst_AcoustIdMatcher::outsideText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    // Absent when null.
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownArtist");

    QTest::newRow("plain") << QStringLiteral("Cielito lindo") << QStringLiteral("Ana") << QStringLiteral("Cielito lindo")
                           << QStringLiteral("Ana");
    QTest::newRow("override") << QStringLiteral("\u202EodnIl otileiC") << QStringLiteral("Ana\u202E")
                              << QStringLiteral("odnIl otileiC") << QStringLiteral("Ana");
    QTest::newRow("escape sequences") << QStringLiteral("\u001B[31mCielito lindo\u001B[0m") << QStringLiteral("\u001B]0;x\u0007Ana")
                                      << QStringLiteral("Cielito lindo") << QStringLiteral("Ana");
    QTest::newRow("NUL") << QStringLiteral("Cie\u0000lito") << QStringLiteral("A\u0000na") << QStringLiteral("Cielito")
                         << QStringLiteral("Ana");
    QTest::newRow("only controls") << QStringLiteral("\u202E\u202E\u202E") << QStringLiteral("\u0000\u001B[0m") << QString()
                                   << QString();
    QTest::newRow("emoji") << QStringLiteral("Fiesta 🎵🇲🇽") << QStringLiteral("👩‍🎤") << QStringLiteral("Fiesta 🎵🇲🇽")
                           << QStringLiteral("👩‍🎤");
}

void tst_AcoustIdMatcher::outsideText()
{
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownArtist);
    // The reply is built through QJsonObject so that NUL and the other controls are escaped
    // correctly in the JSON text, which the raw-string helpers could not carry.
    const QJsonObject recording{{"id", "c3"}, {"title", title}, {"artists", QJsonArray{QJsonObject{{"name", artist}}}}};
    const QJsonObject result{{"id", "r1"}, {"score", 0.9}, {"recordings", QJsonArray{recording}}};
    m_server.route(lookupPath, FakeReply::json(QJsonDocument(QJsonObject{{"status", "ok"}, {"results", QJsonArray{result}}}).toJson()));
    AcoustIdMatcher matcher(m_http, config(QStringLiteral("key")));

    const std::optional<SongMatch> match = QCoro::waitFor(matcher.lookup(fingerprint));

    QVERIFY(match && match->mediaItem);
    // A null shownTitle means the title must be absent, not an empty string.
    QCOMPARE(match->mediaItem->title, shownTitle.isNull() ? std::nullopt : std::optional<QString>(shownTitle));
    QCOMPARE(match->mediaItem->artist, shownArtist.isNull() ? std::nullopt : std::optional<QString>(shownArtist));
}

void tst_AcoustIdMatcher::noAnswer()
{
    // A dropped connection must still end the lookup with nullopt rather than leaving it waiting.
    // Only "at least one request" is checked, which leaves room for more than one attempt.
    m_server.route(lookupPath, FakeReply::dropped());
    AcoustIdMatcher matcher(m_http, config(QStringLiteral("key")));
    QCOMPARE(QCoro::waitFor(matcher.lookup(fingerprint)), std::nullopt);
    QVERIFY(!m_server.requests().isEmpty());
}

void tst_AcoustIdMatcher::noKeyNoRequest()
{
    // A reply that would count as a match is routed here, so zero recorded requests shows the
    // missing key stops the lookup before anything is sent.
    m_server.route(lookupPath, FakeReply::json(answer(R"({"id":"r1","score":0.8})")));
    AcoustIdMatcher matcher(m_http, config(QString()));
    QCOMPARE(QCoro::waitFor(matcher.lookup(fingerprint)), std::nullopt);
    QVERIFY(m_server.requests().isEmpty());
}

ZZ_TEST_MAIN(tst_AcoustIdMatcher)
#include "tst_AcoustIdMatcher.moc"
