/*
 * Tests Track's JSON form. It checks a round trip through compact text, the exact keys written
 * when the optionals are absent, and the upper-case id. It also checks which malformed objects
 * decode to nothing, that one bad entry fails a whole list, and that the id takes part in equality
 * and hashing. catalogTrack() fills every field through testTrack(); the tests rely on two calls
 * giving different ids.
 */
#include "catalog/Track.h"

#include "TestMain.h"
#include "TestTracks.h"

#include <QJsonDocument>
#include <QSet>

namespace {

// Every optional is set. identityTakesPart expects two calls to match once their ids are made
// equal.
Track catalogTrack()
{
    return testTrack({.url = QUrl(QStringLiteral("https://music.youtube.com/watch?v=dQw4w9WgXcQ")),
                      .title = QStringLiteral("Canción"),
                      .album = QStringLiteral("YouTube Music"),
                      .artworkURL = QUrl(QStringLiteral("https://lh3.googleusercontent.com/x=w544-h544")),
                      .cloudID = QStringLiteral("dQw4w9WgXcQ")});
}

QJsonObject parse(const char *json)
{
    // Text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class tst_Track : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void sixKeysWithoutOptionals();
    void uuidOutUpperInEitherCase();
    void decoding_data();
    void decoding();
    void oneBadTrackFailsTheList();
    void identityTakesPart();
};

void tst_Track::roundTrip_data()
{
    QTest::addColumn<Track>("track");

    QTest::newRow("catalog song") << catalogTrack();
    // isPreview set and an empty album check that these survive as well as the common catalog
    // case.
    QTest::newRow("preview clip") << Track{.id = QUuid::createUuid(),
                                           .url = QUrl(QStringLiteral("https://audio.example/p.m4a")),
                                           .title = QStringLiteral("Sin título"),
                                           .artist = QStringLiteral("Artista desconocido"),
                                           .album = QString(),
                                           .artworkURL = QUrl(QStringLiteral("https://img.example/100x100bb.jpg")),
                                           .isPreview = true};
    // '#', '%', '?' and brackets are special in URLs. These rows check that a local file URL
    // holding them decodes back to the same path, which roundTrip compares through toLocalFile().
    QTest::newRow("local file with # and accents")
        << Track{.id = QUuid::createUuid(),
                 .url = QUrl::fromLocalFile(QStringLiteral("/home/ana/Música/Mi canción #1.mp3")),
                 .title = QStringLiteral("Mi canción #1"),
                 .artist = QStringLiteral("Archivo local"),
                 .album = QStringLiteral("Biblioteca")};
    QTest::newRow("percent in file name")
        << Track{.id = QUuid::createUuid(),
                 .url = QUrl::fromLocalFile(QStringLiteral("/tmp/100% [live] ?.flac")),
                 .title = QStringLiteral("a"),
                 .artist = QStringLiteral("b"),
                 .album = QString()};
}

void tst_Track::roundTrip()
{
    QFETCH(Track, track);

    // Through text, as the stores keep it.
    const QByteArray stored = QJsonDocument(track.toJson()).toJson(QJsonDocument::Compact);
    const auto decoded = Track::fromJson(QJsonDocument::fromJson(stored).object());
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, track);
    // Equal tracks must also hash equally, or they would not collapse in a QSet or QHash.
    QCOMPARE(qHash(*decoded), qHash(track));
    QCOMPARE(decoded->url.toLocalFile(), track.url.toLocalFile());
}

void tst_Track::sixKeysWithoutOptionals()
{
    Track track = catalogTrack();
    // With both optionals cleared, toJson() writes no key for them at all rather than null.
    // QJsonObject::keys() is sorted, hence the alphabetical list.
    track.artworkURL.reset();
    track.cloudID.reset();
    const QJsonObject object = track.toJson();
    QCOMPARE(object.keys(), (QStringList{"album", "artist", "id", "isPreview", "title", "url"}));
    // isPreview must be a real JSON boolean; the decoding rows show that text or null fails.
    QCOMPARE(object.value(QStringLiteral("isPreview")).type(), QJsonValue::Bool);
    QCOMPARE(Track::fromJson(object), std::optional<Track>(track));
}

void tst_Track::uuidOutUpperInEitherCase()
{
    const Track track = catalogTrack();
    const QString written = track.toJson().value(QStringLiteral("id")).toString();
    // Written ids are upper-case and without braces, yet a lower-case id must still decode to the
    // same QUuid.
    QCOMPARE(written, track.id.toString(QUuid::WithoutBraces).toUpper());
    QJsonObject lower = track.toJson();
    lower.insert(QStringLiteral("id"), written.toLower());
    QCOMPARE(Track::fromJson(lower)->id, track.id);
}

void tst_Track::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("hasArtwork");
    QTest::addColumn<bool>("hasCloudID");

// Every required key except isPreview, shared by the rows up to the #undef; each row adds
// isPreview and whatever optionals it tests.
#define BASE R"("id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"https://music.youtube.com/watch?v=abcdefghijk","title":"t","artist":"a","album":"")"
    QTest::newRow("required only") << QByteArray("{" BASE R"(,"isPreview":false})") << true << false << false;
    // An optional written as null decodes as absent rather than failing.
    QTest::newRow("null optionals are absent")
        << QByteArray("{" BASE R"(,"isPreview":false,"artworkURL":null,"cloudID":null})") << true << false << false;
    QTest::newRow("optionals present")
        << QByteArray("{" BASE R"(,"isPreview":false,"artworkURL":"https://i.example/a.jpg","cloudID":"abcdefghijk"})")
        << true << true << true;
    QTest::newRow("unknown keys ignored") << QByteArray("{" BASE R"(,"isPreview":true,"extra":[1]})") << true << false
                                          << false;
    // A missing or mistyped required member, or a present optional of the wrong type, fails the
    // whole decode rather than falling back to a default.
    QTest::newRow("missing isPreview") << QByteArray("{" BASE "}") << false << false << false;
    QTest::newRow("isPreview as text") << QByteArray("{" BASE R"(,"isPreview":"false"})") << false << false << false;
    QTest::newRow("isPreview null") << QByteArray("{" BASE R"(,"isPreview":null})") << false << false << false;
    QTest::newRow("cloudID as number") << QByteArray("{" BASE R"(,"isPreview":false,"cloudID":5})") << false << false
                                       << false;
    QTest::newRow("artworkURL as bool") << QByteArray("{" BASE R"(,"isPreview":false,"artworkURL":true})") << false
                                        << false << false;
    // An optional given as a string must still parse as a valid URL; a malformed one fails the
    // decode instead of being dropped.
    QTest::newRow("artworkURL not an address")
        << QByteArray("{" BASE R"(,"isPreview":false,"artworkURL":"http://exa mple/%zz"})") << false << false << false;
#undef BASE
    // A lone surrogate has no UTF-8 form: the address would change between a save and the next read.
    QTest::newRow("url with a lone surrogate")
        << QByteArray(R"({"id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"https://x.example/\ud800","title":"t","artist":"a","album":"","isPreview":false})")
        << false << false << false;
    QTest::newRow("artworkURL with a lone surrogate")
        << QByteArray(R"({"id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"https://x.example/","title":"t","artist":"a","album":"","isPreview":false,"artworkURL":"https://i.example/\udc00.jpg"})")
        << false << false << false;
    // album may be empty, as in BASE, but it must be present.
    QTest::newRow("missing album")
        << QByteArray(R"({"id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"https://x.example/","title":"t","artist":"a","isPreview":false})")
        << false << false << false;
    QTest::newRow("id not a UUID")
        << QByteArray(R"({"id":"not-a-uuid","url":"https://x.example/","title":"t","artist":"a","album":"","isPreview":false})")
        << false << false << false;
    // An empty url fails even though it is a string.
    QTest::newRow("empty url")
        << QByteArray(R"({"id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"","title":"t","artist":"a","album":"","isPreview":false})")
        << false << false << false;
    QTest::newRow("title as number")
        << QByteArray(R"({"id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"https://x.example/","title":1,"artist":"a","album":"","isPreview":false})")
        << false << false << false;
}

void tst_Track::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(bool, hasArtwork);
    QFETCH(bool, hasCloudID);

    const QJsonDocument document = QJsonDocument::fromJson(json);
    // This guards the table itself, so a failure below concerns Track rather than the JSON text.
    QVERIFY(document.isObject());
    const auto track = Track::fromJson(document.object());
    QCOMPARE(track.has_value(), decodes);
    // The optionals are checked only when the row decodes; failing rows leave both flags false and
    // unused.
    if (track) {
        QCOMPARE(track->artworkURL.has_value(), hasArtwork);
        QCOMPARE(track->cloudID.has_value(), hasCloudID);
    }
}

void tst_Track::oneBadTrackFailsTheList()
{
    // Both entries decode first, so the later failure comes only from removing isPreview from the
    // second.
    QJsonArray list = Track::listToJson({catalogTrack(), catalogTrack()});
    QCOMPARE(Track::listFromJson(list)->size(), 2);
    QJsonObject broken = list.at(1).toObject();
    broken.remove(QStringLiteral("isPreview"));
    list.replace(1, broken);
    QVERIFY(!Track::listFromJson(list).has_value());
    // Any entry that is not a decodable object fails the list, while an empty array decodes to an
    // empty list rather than to nothing.
    QVERIFY(!Track::listFromJson(QJsonArray{parse("{}")}).has_value());
    QVERIFY(!Track::listFromJson(QJsonArray{1}).has_value());
    QVERIFY(Track::listFromJson(QJsonArray{})->isEmpty());
}

void tst_Track::identityTakesPart()
{
    const Track first = catalogTrack();
    const Track second = catalogTrack();
    // The two tracks differ only in id, so inequality here shows that the id is part of equality.
    QVERIFY(first.id != second.id);
    QVERIFY(first != second);
    Track sameId = second;
    sameId.id = first.id;
    QCOMPARE(sameId, first);
    QCOMPARE(qHash(sameId), qHash(first));
    // Optional fields take part too: clearing the artwork makes otherwise equal tracks unequal.
    Track noArtwork = first;
    noArtwork.artworkURL.reset();
    QVERIFY(noArtwork != first);
    // first and sameId collapse into one set entry, leaving two.
    QCOMPARE(QSet<Track>({first, sameId, second}).size(), 2);
}

ZZ_TEST_MAIN(tst_Track)
#include "tst_Track.moc"
