/*
 * Tests the playlist value type and the store that keeps each owner's playlists in a record
 * folder. The first group checks how a FennPlaylist turns into JSON and back, including its
 * timestamps, which count seconds from 2001-01-01 UTC. The second group drives a PlaylistStore
 * against the shared test records. Each test activates an owner, then calls create, add, remove,
 * deletePlaylist or replaceAll, and checks the in-memory list, the change signals, the list models
 * and the bytes written. Signal spies count record writes per key, so a test can tell a real save
 * from a skipped one.
 */
#include "library/FennPlaylist.h"
#include "library/PlaylistStore.h"
#include "catalog/TrackListModel.h"
#include "platform/RecordFolder.h"

#include "PromptTry.h"
#include "TestMain.h"
#include "TestRecords.h"
#include "TestTracks.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// Record key the store uses for the guest owner, that is, activate(std::nullopt); init clears it
// before every test.
const QString guestKey = QStringLiteral("zeduzizuz.playlists.guest");

// Builds a track through testTrack with only the url, title, album and optional cloudID set,
// leaving every other field to that helper.
Track song(const QString &title, const QString &url, std::optional<QString> cloudID = std::nullopt)
{
    return testTrack(
        {.url = QUrl(url), .title = title, .album = QStringLiteral("YouTube Music"), .cloudID = std::move(cloudID)});
}

// Catalog songs carry the video id twice: in the watch url and as the cloudID, which the store's
// duplicate check looks at first.
Track catalogSong(const QString &title, const QString &videoID)
{
    return song(title, QStringLiteral("https://music.youtube.com/watch?v=") + videoID, videoID);
}

// The default createdAt is a fixed, finite second count, so stored playlists compare equal after a
// round trip; each call still gets a fresh random id.
FennPlaylist playlist(const QString &name, QList<Track> tracks = {}, double createdAt = 700000000.25)
{
    return {QUuid::createUuid(), name, std::move(tracks), createdAt};
}

QStringList titles(const QList<Track> &tracks)
{
    QStringList result;
    for (const Track &track : tracks)
        result.append(track.title);
    return result;
}

QStringList names(const QList<FennPlaylist> &playlists)
{
    QStringList result;
    for (const FennPlaylist &playlist : playlists)
        result.append(playlist.name);
    return result;
}

// Mirrors the store's per-user key: its record prefix followed by the UUID in upper case without
// braces. Each test uses a fresh UUID, so user records never collide between tests.
QString keyOf(const QUuid &user)
{
    return PlaylistStore::recordPrefix + user.toString(QUuid::WithoutBraces).toUpper();
}

// Dereferences listToJson's optional, so callers must pass only playlists that encode, meaning
// every createdAt is finite.
QByteArray encoded(const QList<FennPlaylist> &playlists)
{
    return QJsonDocument(*FennPlaylist::listToJson(playlists)).toJson(QJsonDocument::Compact);
}

// QVERIFY returns from this helper only, so a failed write marks the test failed but the caller
// keeps running.
void store(const QString &key, const QList<FennPlaylist> &playlists)
{
    QVERIFY(testRecords().write(key, encoded(playlists)));
}

// The saved playlists, or nothing when the record is missing or does not read.
std::optional<QList<FennPlaylist>> saved(const QString &key)
{
    const auto data = testRecords().read(key);
    if (!data)
        return std::nullopt;
    return FennPlaylist::listFromJson(QJsonDocument::fromJson(*data).array());
}

// Counts RecordFolder::changed emissions whose first argument is the given key, so writes to other
// records do not count.
int writesTo(const QSignalSpy &spy, const QString &key)
{
    return int(std::count_if(spy.begin(), spy.end(), [&key](const QList<QVariant> &args) {
        return args.value(0).toString() == key;
    }));
}

} // namespace

// Each slot is one Qt Test case; the _data slots feed rows to the slot of the same name.
class tst_PlaylistStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // The playlist value
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void jsonForm();
    void createdAtCountsFromTheReferenceDate_data();
    void createdAtCountsFromTheReferenceDate();
    void decoding_data();
    void decoding();
    void oneBadPlaylistSpoilsTheList();
    void nonFiniteCreatedAtDoesNotEncode();

    // The store
    void createdEmptyReadingNothing();
    void createRejectsBlankNames_data();
    void createRejectsBlankNames();
    void createTrimsAndPutsTheNewestFirst_data();
    void createTrimsAndPutsTheNewestFirst();
    void namesNeedNotBeUnique();
    void add_data();
    void add();
    void addToAnUnknownPlaylistSavesNothing();
    void remove_data();
    void remove();
    void deletePlaylist_data();
    void deletePlaylist();
    void replaceAllTakesTheListAsItStands();
    void viewsFollowEachPlaylistInPlace();
    void activate();
    void unreadableRecordIsKeptAside();
    void encodingFailureLeavesTheRecord();
    void playlistsSurviveARestart();
};

// User records use new UUIDs per test, but the guest key is shared, so it is removed here to keep
// guest state from leaking between tests.
void tst_PlaylistStore::init()
{
    testRecords().remove(guestKey);
}

void tst_PlaylistStore::jsonRoundTrip_data()
{
    QTest::addColumn<FennPlaylist>("original");

    // Zero createdAt is the reference moment itself, checking that zero survives rather than being
    // treated as absent.
    QTest::newRow("empty, at the reference date") << playlist(QStringLiteral("Vacía"), {}, 0);
    QTest::newRow("songs, microseconds")
        << playlist(QStringLiteral("Rock en español 🎸"),
                    {catalogSong(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa")),
                     song(QStringLiteral("Local"), QStringLiteral("file:///home/ana/M%C3%BAsica/x%20%231.mp3"))},
                    786297600.123456);
    // A negative second count, a year and a half second before the reference date, must round-trip
    // too.
    QTest::newRow("before the reference date") << playlist(QStringLiteral("Antigua"), {}, -31536000.5);
    // Decoding accepts an empty name even though create rejects blank ones, so a backup holding
    // one still loads.
    QTest::newRow("empty name from a backup") << playlist(QString(), {}, 1.0 / 3.0);
}

// Encodes a one-element list, decodes it, and demands equality of the whole value, of createdAt to
// the bit, and of the hash. The hash check keeps qHash consistent with operator==.
void tst_PlaylistStore::jsonRoundTrip()
{
    QFETCH(FennPlaylist, original);

    const QByteArray text = encoded({original});
    const auto decoded = FennPlaylist::listFromJson(QJsonDocument::fromJson(text).array());
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->size(), 1);
    QCOMPARE(decoded->first(), original);
    QCOMPARE(decoded->first().createdAt, original.createdAt); // to the last bit
    QCOMPARE(qHash(decoded->first()), qHash(original));
}

void tst_PlaylistStore::jsonForm()
{
    const Track track = catalogSong(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa"));
    const FennPlaylist value = playlist(QStringLiteral("Rock"), {track}, 12.5);
    const QJsonObject object = *value.toJson();

    // QJsonObject::keys() returns keys sorted, so this pins exactly these four keys and no others,
    // whatever order toJson inserted them.
    QCOMPARE(object.keys(), (QStringList{"createdAt", "id", "name", "tracks"}));
    QCOMPARE(object.value(QStringLiteral("id")).toString(), value.id.toString(QUuid::WithoutBraces).toUpper());
    // Thirty-six characters of upper-case hex and hyphens: the canonical UUID text with no braces.
    QVERIFY(object.value(QStringLiteral("id")).toString().contains(QRegularExpression("^[0-9A-F-]{36}$")));
    QCOMPARE(object.value(QStringLiteral("name")), QJsonValue(QStringLiteral("Rock")));
    QCOMPARE(object.value(QStringLiteral("createdAt")).type(), QJsonValue::Double);
    QCOMPARE(object.value(QStringLiteral("createdAt")).toDouble(), 12.5);
    // Tracks are embedded with the track's own toJson, so the playlist form adds nothing around
    // each track.
    QCOMPARE(object.value(QStringLiteral("tracks")), QJsonValue(QJsonArray{track.toJson()}));
}

void tst_PlaylistStore::createdAtCountsFromTheReferenceDate_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QDateTime>("moment");

    const QTimeZone utc = QTimeZone::utc();
    // Zero seconds is midnight 2001-01-01 UTC, the reference date.
    QTest::newRow("zero") << 0.0 << QDateTime(QDate(2001, 1, 1), QTime(0, 0), utc);
    // From 2001 to 2021 there are 20 × 365 + 5 = 7305 days (leap days in 2004, 2008, 2012, 2016
    // and 2020), and 7305 × 86400 = 631152000 seconds.
    QTest::newRow("twenty years, five leap days") << 631152000.0 << QDateTime(QDate(2021, 1, 1), QTime(0, 0), utc);
    // 86400.25 seconds is one day plus a quarter second, so the moment is 2001-01-02 at 250 ms
    // past midnight.
    QTest::newRow("fraction") << 86400.25 << QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 250), utc);
    // 1970 to 2001 is 11323 days, 978307200 seconds, hence the negative count for the Unix epoch.
    QTest::newRow("Unix epoch") << -978307200.0 << QDateTime(QDate(1970, 1, 1), QTime(0, 0), utc);
}

void tst_PlaylistStore::createdAtCountsFromTheReferenceDate()
{
    QFETCH(double, seconds);
    QFETCH(QDateTime, moment);

    // Checks both directions: moment to seconds here, and seconds to moment through a decoded
    // playlist below.
    QCOMPARE(FennPlaylist::secondsSinceReferenceDate(moment), seconds);
    const auto decoded = FennPlaylist::fromJson(QJsonObject{
        {"id", "0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11"}, {"name", "x"}, {"tracks", QJsonArray()}, {"createdAt", seconds}});
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->createdAtDateTime(), moment);
    // createdAtDateTime must come back in UTC, not local time, so equal moments also print the
    // same.
    QCOMPARE(decoded->createdAtDateTime().timeSpec(), Qt::UTC);
}

void tst_PlaylistStore::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

// ID holds the id member without braces around the object, so each row can splice it in where it
// likes.
#define ID R"("id":"0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11")"
// TRACK is a track object left open, so a row can close it with the isPreview member or without
// it.
#define TRACK R"({"id":"1F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11","url":"https://x.example/","title":"t","artist":"a","album":"")"
    QTest::newRow("all four keys") << QByteArray("{" ID R"(,"name":"n","tracks":[],"createdAt":0})") << true;
    QTest::newRow("keys in another order, unknown key")
        << QByteArray(R"({"createdAt":5,"extra":{"a":1},"tracks":[],"name":"n",)" ID "}") << true;
    // Lower-case hex is accepted on read, although toJson always writes upper case.
    QTest::newRow("lower-case id") << QByteArray(R"({"id":"0f6d6c61-3b0d-4b41-8e5c-1e0b2a9c7d11","name":"n","tracks":[],"createdAt":0})")
                                   << true;
    QTest::newRow("a good track") << QByteArray("{" ID R"(,"name":"n","tracks":[)" TRACK R"(,"isPreview":false}],"createdAt":1})")
                                  << true;
    // A single track that fails to decode, here for lack of isPreview, makes the whole playlist
    // fail.
    QTest::newRow("a track lacking isPreview")
        << QByteArray("{" ID R"(,"name":"n","tracks":[)" TRACK R"(}],"createdAt":1})") << false;
    QTest::newRow("missing id") << QByteArray(R"({"name":"n","tracks":[],"createdAt":0})") << false;
    QTest::newRow("missing name") << QByteArray("{" ID R"(,"tracks":[],"createdAt":0})") << false;
    QTest::newRow("missing tracks") << QByteArray("{" ID R"(,"name":"n","createdAt":0})") << false;
    QTest::newRow("missing createdAt") << QByteArray("{" ID R"(,"name":"n","tracks":[]})") << false;
    // createdAt must be a JSON number; a date string, numeric text or null is rejected, with no
    // conversion attempted.
    QTest::newRow("createdAt as a date string")
        << QByteArray("{" ID R"(,"name":"n","tracks":[],"createdAt":"2001-01-01T00:00:00Z"})") << false;
    QTest::newRow("createdAt as numeric text") << QByteArray("{" ID R"(,"name":"n","tracks":[],"createdAt":"5"})") << false;
    QTest::newRow("createdAt null") << QByteArray("{" ID R"(,"name":"n","tracks":[],"createdAt":null})") << false;
    QTest::newRow("name as number") << QByteArray("{" ID R"(,"name":5,"tracks":[],"createdAt":0})") << false;
    QTest::newRow("tracks as object") << QByteArray("{" ID R"(,"name":"n","tracks":{},"createdAt":0})") << false;
    QTest::newRow("id not a UUID") << QByteArray(R"({"id":"playlist-1","name":"n","tracks":[],"createdAt":0})") << false;
    // Braces are rejected even though QUuid::fromString would accept them, so the id format is
    // stricter than QUuid's parser.
    QTest::newRow("id with braces") << QByteArray(R"({"id":"{0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11}","name":"n","tracks":[],"createdAt":0})")
                                    << false;
#undef TRACK
#undef ID
}

void tst_PlaylistStore::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);

    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Guards the fixture rather than the code: a row with broken JSON would otherwise pass as
    // "does not decode".
    QVERIFY2(document.isObject(), json.constData()); // the fixture itself is JSON
    const auto decoded = FennPlaylist::fromJson(document.object());
    QCOMPARE(decoded.has_value(), decodes);
    if (decodes)
        QCOMPARE(decoded->id, QUuid::fromString(QStringLiteral("0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11")));
}

// Decoding a list is all or nothing: one playlist without a name discards the good one beside it.
void tst_PlaylistStore::oneBadPlaylistSpoilsTheList()
{
    QJsonObject bad = *playlist(QStringLiteral("Mala")).toJson();
    bad.remove(QStringLiteral("name"));
    const QJsonArray array{*playlist(QStringLiteral("Buena")).toJson(), bad};
    QVERIFY(!FennPlaylist::listFromJson(array));
    // A value that is not an array is rejected, while an empty array decodes to an empty list
    // rather than to nothing.
    QVERIFY(!FennPlaylist::listFromJson(QJsonObject()));
    QCOMPARE(FennPlaylist::listFromJson(QJsonArray()), std::optional<QList<FennPlaylist>>(QList<FennPlaylist>()));
}

void tst_PlaylistStore::nonFiniteCreatedAtDoesNotEncode()
{
    // JSON would write these as null, and the record would no longer read.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        // toJson returns nothing for a non-finite createdAt. listToJson fails if any element
        // fails, and the derived date is invalid rather than some clamped moment.
        QVERIFY(!playlist(QStringLiteral("x"), {}, bad).toJson());
        QVERIFY(!FennPlaylist::listToJson({playlist(QStringLiteral("ok")), playlist(QStringLiteral("x"), {}, bad)}));
        QVERIFY(!playlist(QStringLiteral("x"), {}, bad).createdAtDateTime().isValid());
    }
}

// The constructor reads no record; only activate loads one, even when a guest record already
// exists.
void tst_PlaylistStore::createdEmptyReadingNothing()
{
    store(guestKey, {playlist(QStringLiteral("Guardada"))});
    PlaylistStore playlists(testRecords());
    QVERIFY(playlists.playlists().isEmpty());

    QSignalSpy changed(&playlists, &PlaylistStore::playlistsChanged);
    playlists.activate(std::nullopt);
    QCOMPARE(names(playlists.playlists()), QStringList{QStringLiteral("Guardada")});
    QCOMPARE(changed.count(), 1);
    // The "playlists" property exposes a PlaylistListModel that must hold exactly the store's
    // current list.
    QCOMPARE(playlists.property("playlists").value<PlaylistListModel *>()->playlists(), playlists.playlists());
}

void tst_PlaylistStore::createRejectsBlankNames_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("empty") << QString();
    QTest::newRow("spaces and line breaks") << QStringLiteral("  \n \r\n\t ");
    // Trimming covers Unicode spaces as well: no-break, ideographic and the paragraph separator
    // all count as blank.
    QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000\u2029");
}

void tst_PlaylistStore::createRejectsBlankNames()
{
    QFETCH(QString, name);

    const QUuid user = QUuid::createUuid();
    store(keyOf(user), {playlist(QStringLiteral("Vieja"))});
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    const QList<FennPlaylist> before = playlists.playlists();
    QSignalSpy writes(&testRecords(), &RecordFolder::changed);
    QSignalSpy changed(&playlists, &PlaylistStore::playlistsChanged);

    // A rejected name returns nothing and leaves everything as it was: list, signal count and the
    // user's record.
    QCOMPARE(playlists.create(name), std::nullopt);
    QCOMPARE(playlists.playlists(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(writesTo(writes, keyOf(user)), 0);
}

void tst_PlaylistStore::createTrimsAndPutsTheNewestFirst_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");

    QTest::newRow("spaces and a line break") << QStringLiteral("  Rock \n") << QStringLiteral("Rock");
    QTest::newRow("tab and paragraph separator") << QStringLiteral("\tMi lista\u2029") << QStringLiteral("Mi lista");
    // Only the ends are trimmed; the double space inside the name is kept as typed.
    QTest::newRow("inner spaces kept") << QStringLiteral(" Rock  en español ") << QStringLiteral("Rock  en español");
}

void tst_PlaylistStore::createTrimsAndPutsTheNewestFirst()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);

    const QUuid user = QUuid::createUuid();
    store(keyOf(user), {playlist(QStringLiteral("Vieja"))});
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    QSignalSpy changed(&playlists, &PlaylistStore::playlistsChanged);

    // Reading the clock before and after create brackets the new createdAt; the check below also
    // ties now() to the UTC wall clock within five seconds.
    const double before = FennPlaylist::now();
    const auto id = playlists.create(typed);
    const double after = FennPlaylist::now();

    QVERIFY(id.has_value());
    QVERIFY(!id->isNull());
    // New playlists go to the front, ahead of the stored one.
    QCOMPARE(names(playlists.playlists()), (QStringList{name, QStringLiteral("Vieja")}));
    const FennPlaylist &created = playlists.playlists().first();
    QCOMPARE(created.id, *id);
    QVERIFY(created.tracks.isEmpty());
    QVERIFY2(created.createdAt >= before && created.createdAt <= after, qPrintable(QString::number(created.createdAt)));
    QVERIFY(std::abs(FennPlaylist::secondsSinceReferenceDate(QDateTime::currentDateTimeUtc()) - created.createdAt) < 5);
    QCOMPARE(changed.count(), 1);
    // create saves at once, and the record decodes to exactly the in-memory list.
    QCOMPARE(saved(keyOf(user)), std::optional<QList<FennPlaylist>>(playlists.playlists()));
}

void tst_PlaylistStore::namesNeedNotBeUnique()
{
    PlaylistStore playlists(testRecords());
    playlists.activate(QUuid::createUuid());
    const auto first = playlists.create(QStringLiteral("Rock"));
    const auto second = playlists.create(QStringLiteral("Rock"));
    QVERIFY(first && second);
    QVERIFY(*first != *second);
    QCOMPARE(names(playlists.playlists()), (QStringList{"Rock", "Rock"}));
    // Two playlists with the same name get different ids, and the newer one is first.
    QCOMPARE(playlists.playlists().first().id, *second);
}

void tst_PlaylistStore::add_data()
{
    QTest::addColumn<QList<Track>>("held");
    QTest::addColumn<Track>("added");
    QTest::addColumn<QStringList>("expected");

    const QString u = QStringLiteral("https://music.youtube.com/watch?v=uuuuuuuuuuu");
    const QString preview = QStringLiteral("https://audio.example/clip.m4a");
    const QList<Track> none;

    // The added track goes at the end of the playlist, after the songs already held.
    QTest::newRow("new song: appended at the end")
        << QList<Track>{catalogSong("A", "aaaaaaaaaaa")} << catalogSong("B", "bbbbbbbbbbb") << QStringList{"A", "B"};
    QTest::newRow("first song") << none << song("P", preview) << QStringList{"P"};
    // When the added track has a cloudID, only cloudIDs are compared, so a matching cloudID blocks
    // it despite a different url.
    QTest::newRow("cloudID held, other url and id: nothing")
        << QList<Track>{catalogSong("A", "aaaaaaaaaaa")} << song("A2", preview, "aaaaaaaaaaa") << QStringList{"A"};
    // Without a cloudID, the url is compared against held entries, including entries that do have
    // a cloudID.
    QTest::newRow("no cloudID, url held by an entry with cloudID: nothing")
        << QList<Track>{song("A", u, "aaaaaaaaaaa")} << song("L", u) << QStringList{"A"};
    // The reverse does not hold: an added track with a cloudID is appended even when a held entry
    // without one has the same url.
    QTest::newRow("cloudID, same url held without cloudID: appended")
        << QList<Track>{song("P", u)} << song("C", u, "ccccccccccc") << QStringList{"P", "C"};
    QTest::newRow("no cloudID, other url: appended")
        << QList<Track>{song("P", preview)} << song("Q", u) << QStringList{"P", "Q"};
}

void tst_PlaylistStore::add()
{
    QFETCH(QList<Track>, held);
    QFETCH(Track, added);
    QFETCH(QStringList, expected);

    const QUuid user = QUuid::createUuid();
    // The target sits second in the stored list so the test also shows that add leaves the other
    // playlist and the order alone.
    const FennPlaylist target = playlist(QStringLiteral("Destino"), held);
    const FennPlaylist other = playlist(QStringLiteral("Otra"), {catalogSong("O", "ooooooooooo")});
    store(keyOf(user), {other, target});
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    QSignalSpy writes(&testRecords(), &RecordFolder::changed);
    QSignalSpy changed(&playlists, &PlaylistStore::playlistsChanged);

    playlists.add(added, target.id);
    const FennPlaylist &after = playlists.playlists().at(1);
    QCOMPARE(titles(after.tracks), expected);
    QCOMPARE(playlists.playlists().at(0), other);
    QCOMPARE(after.id, target.id);
    // Adding keeps the playlist's id and createdAt; only its tracks change.
    QCOMPARE(after.createdAt, target.createdAt);

    // The expected list grows by one only when the track was appended, and signals and writes are
    // expected only in that case.
    const bool appended = expected.size() > held.size();
    if (appended)
        QCOMPARE(after.tracks.last(), added); // unchanged, its own id included
    QCOMPARE(changed.count(), appended ? 1 : 0);
    QCOMPARE(writesTo(writes, keyOf(user)), appended ? 1 : 0);
    // Whether or not anything was appended, the record still matches memory, so a skipped add
    // writes nothing and loses nothing.
    QCOMPARE(saved(keyOf(user)), std::optional<QList<FennPlaylist>>(playlists.playlists()));
}

void tst_PlaylistStore::addToAnUnknownPlaylistSavesNothing()
{
    const QUuid user = QUuid::createUuid();
    store(keyOf(user), {playlist(QStringLiteral("Única"))});
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    const QList<FennPlaylist> before = playlists.playlists();
    QSignalSpy writes(&testRecords(), &RecordFolder::changed);

    // For a playlist id the store does not hold, add and remove both change nothing and write
    // nothing.
    playlists.add(catalogSong(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa")), QUuid::createUuid());
    playlists.remove(catalogSong(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa")), QUuid::createUuid());
    QCOMPARE(playlists.playlists(), before);
    QCOMPARE(writesTo(writes, keyOf(user)), 0);
}

void tst_PlaylistStore::remove_data()
{
    QTest::addColumn<QList<Track>>("held");
    QTest::addColumn<Track>("removed");
    QTest::addColumn<QStringList>("expected");

    const Track a = catalogSong(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa"));
    const Track b = catalogSong(QStringLiteral("B"), QStringLiteral("bbbbbbbbbbb"));
    const Track c = song(QStringLiteral("C"), QStringLiteral("https://audio.example/c.m4a"));

    QTest::newRow("the entry itself") << QList<Track>{a, b, c} << b << QStringList{"A", "C"};
    // Removal matches the entry's own track id, not its cloudID or url, so an equal-looking track
    // built anew removes nothing.
    QTest::newRow("same song built anew: nothing")
        << QList<Track>{a, b} << catalogSong(QStringLiteral("B"), QStringLiteral("bbbbbbbbbbb")) << QStringList{"A", "B"};
    // Every entry carrying the id goes, not just the first, so both copies of A disappear.
    QTest::newRow("every entry with the id") << QList<Track>{a, b, a, c} << a << QStringList{"B", "C"};
}

void tst_PlaylistStore::remove()
{
    QFETCH(QList<Track>, held);
    QFETCH(Track, removed);
    QFETCH(QStringList, expected);

    const QUuid user = QUuid::createUuid();
    const FennPlaylist target = playlist(QStringLiteral("Destino"), held);
    store(keyOf(user), {target});
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    QSignalSpy writes(&testRecords(), &RecordFolder::changed);

    playlists.remove(removed, target.id);
    QCOMPARE(titles(playlists.playlists().first().tracks), expected);
    // Unlike an unknown playlist id, a known playlist is saved even when no track matched.
    QCOMPARE(writesTo(writes, keyOf(user)), 1); // saved whether or not an entry matched
    QCOMPARE(saved(keyOf(user)), std::optional<QList<FennPlaylist>>(playlists.playlists()));
}

void tst_PlaylistStore::deletePlaylist_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("the middle one") << 1 << QStringList{"Uno", "Tres"};
    QTest::newRow("the first one") << 0 << QStringList{"Dos", "Tres"};
    // A negative row stands for a fresh UUID the store does not hold; the list stays, yet the
    // record is still written once.
    QTest::newRow("unknown id: list unchanged, record rewritten") << -1 << QStringList{"Uno", "Dos", "Tres"};
}

void tst_PlaylistStore::deletePlaylist()
{
    QFETCH(int, which);
    QFETCH(QStringList, expected);

    const QUuid user = QUuid::createUuid();
    const QList<FennPlaylist> stored{playlist(QStringLiteral("Uno")), playlist(QStringLiteral("Dos")),
                                     playlist(QStringLiteral("Tres"))};
    store(keyOf(user), stored);
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    QSignalSpy writes(&testRecords(), &RecordFolder::changed);

    playlists.deletePlaylist(which < 0 ? QUuid::createUuid() : stored.at(which).id);
    QCOMPARE(names(playlists.playlists()), expected);
    QCOMPARE(writesTo(writes, keyOf(user)), 1);
    QCOMPARE(saved(keyOf(user)), std::optional<QList<FennPlaylist>>(playlists.playlists()));
}

void tst_PlaylistStore::viewsFollowEachPlaylistInPlace()
{
    PlaylistStore playlists(testRecords());
    playlists.activate(QUuid::createUuid());
    auto *model = playlists.property("playlists").value<PlaylistListModel *>();
    QVERIFY(model);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // Each create inserts one row and puts the newest at row 0, so Jazz comes first and Rock is
    // row 1.
    const QUuid rock = *playlists.create(QStringLiteral("Rock"));
    const QUuid jazz = *playlists.create(QStringLiteral("Jazz"));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(model->data(model->index(0), PlaylistListModel::NameRole).toString(), QStringLiteral("Jazz"));

    // One playlist's songs are a model of their own, the same object for as long as the playlist lives.
    TrackListModel *rockSongs = playlists.tracksOf(rock);
    QVERIFY(rockSongs);
    // The TracksRole data of a playlist's row and tracksOf return the same TrackListModel object.
    QCOMPARE(model->data(model->index(1), PlaylistListModel::TracksRole).value<TrackListModel *>(), rockSongs);
    QSignalSpy songInserted(rockSongs, &QAbstractItemModel::rowsInserted);
    QSignalSpy songRemoved(rockSongs, &QAbstractItemModel::rowsRemoved);

    const Track first = catalogSong(QStringLiteral("Uno"), QStringLiteral("aaaaaaaaaaa"));
    const Track second = catalogSong(QStringLiteral("Dos"), QStringLiteral("bbbbbbbbbbb"));
    playlists.add(first, rock);
    playlists.add(second, rock);
    QCOMPARE(songInserted.count(), 2);
    QCOMPARE(rockSongs->tracks(), (QList<Track>{first, second}));
    // The playlist's row changed in place: its count follows.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
    QCOMPARE(model->data(model->index(1), PlaylistListModel::TrackCountRole).toInt(), 2);

    playlists.remove(first, rock);
    QCOMPARE(songRemoved.count(), 1);
    QCOMPARE(rockSongs->tracks(), QList<Track>{second});
    // Removing a track keeps the same model object; views bound to it stay valid.
    QCOMPARE(playlists.tracksOf(rock), rockSongs);
    QCOMPARE(playlists.tracksOf(jazz)->count(), 0);

    // QPointer turns null once the model object is destroyed, which shows that deleting a playlist
    // frees its track model.
    QPointer<TrackListModel> removedSongs(rockSongs);
    playlists.deletePlaylist(rock);
    QCOMPARE(playlists.tracksOf(rock), nullptr);
    ZZ_TRY_VERIFY(removedSongs.isNull());
    // No step here, from create to delete, resets the playlist list model; every change is a
    // row-level signal.
    QCOMPARE(reset.count(), 0);
}

void tst_PlaylistStore::replaceAllTakesTheListAsItStands()
{
    const QUuid user = QUuid::createUuid();
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    playlists.create(QStringLiteral("Local"));

    // A backup may hold duplicates and any order; nothing is merged or renumbered.
    const FennPlaylist old = playlist(QStringLiteral("Vieja"), {catalogSong("A", "aaaaaaaaaaa")}, 10);
    const FennPlaylist recent = playlist(QStringLiteral("Reciente"), {}, 900000000);
    const QList<FennPlaylist> backup{old, recent, old};
    QSignalSpy changed(&playlists, &PlaylistStore::playlistsChanged);

    // replaceAll drops the locally created playlist, keeps duplicates and order as given, emits
    // once and saves.
    playlists.replaceAll(backup);
    QCOMPARE(playlists.playlists(), backup);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(saved(keyOf(user)), std::optional<QList<FennPlaylist>>(backup));

    // An empty replacement is saved as an empty list, not by removing the record.
    playlists.replaceAll({});
    QVERIFY(playlists.playlists().isEmpty());
    QCOMPARE(saved(keyOf(user)), std::optional<QList<FennPlaylist>>(QList<FennPlaylist>()));
}

void tst_PlaylistStore::activate()
{
    const QUuid user = QUuid::createUuid();
    PlaylistStore playlists(testRecords());

    // Guest and user keep their own records.
    playlists.activate(std::nullopt);
    // create while the guest is active saves under the guest key, which the last check reads back.
    playlists.create(QStringLiteral("Del invitado"));
    playlists.activate(user);
    QVERIFY(playlists.playlists().isEmpty());

    // Same owner with an empty list reads again; with a list, it reads nothing.
    store(keyOf(user), {playlist(QStringLiteral("Escrita aparte"))});
    // The same owner is activated again while the list is empty, so the record written behind the
    // store's back is read.
    playlists.activate(user);
    QCOMPARE(names(playlists.playlists()), QStringList{QStringLiteral("Escrita aparte")});
    store(keyOf(user), {playlist(QStringLiteral("No se ve"))});
    // Now the list is not empty, so activating the same owner again keeps the in-memory list and
    // ignores the newer record.
    playlists.activate(user);
    QCOMPARE(names(playlists.playlists()), QStringList{QStringLiteral("Escrita aparte")});

    playlists.activate(std::nullopt);
    QCOMPARE(names(playlists.playlists()), QStringList{QStringLiteral("Del invitado")});
    QCOMPARE(names(*saved(guestKey)), QStringList{QStringLiteral("Del invitado")});
}

void tst_PlaylistStore::unreadableRecordIsKeptAside()
{
    const QUuid user = QUuid::createUuid();
    const QString key = keyOf(user);
    // The second playlist holds one track without isPreview, which makes the whole stored list
    // fail to decode, healthy playlist included.
    QJsonObject lacking = catalogSong(QStringLiteral("B"), QStringLiteral("bbbbbbbbbbb")).toJson();
    lacking.remove(QStringLiteral("isPreview"));
    QJsonObject spoiled = *playlist(QStringLiteral("Con una mala")).toJson();
    spoiled.insert(QStringLiteral("tracks"), QJsonArray{catalogSong("A", "aaaaaaaaaaa").toJson(), lacking});
    const QByteArray stored =
        QJsonDocument(QJsonArray{*playlist(QStringLiteral("Sana")).toJson(), spoiled}).toJson(QJsonDocument::Compact);
    QVERIFY(testRecords().write(key, stored));

    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    // An unreadable record loads as an empty list and is left on disk byte for byte.
    QVERIFY(playlists.playlists().isEmpty());
    QCOMPARE(testRecords().read(key), std::optional<QByteArray>(stored));

    playlists.create(QStringLiteral("Nueva"));
    QCOMPARE(names(*saved(key)), QStringList{QStringLiteral("Nueva")});
    // The first save after a failed read replaces the record with the new list, and the old bytes
    // survive as a copy set aside under the same key.
    QCOMPARE(testRecords().asideCopies(key), QList<QByteArray>{stored});
}

void tst_PlaylistStore::encodingFailureLeavesTheRecord()
{
    const QUuid user = QUuid::createUuid();
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    playlists.create(QStringLiteral("Guardada"));
    const auto before = testRecords().read(keyOf(user));
    QSignalSpy writes(&testRecords(), &RecordFolder::changed);

    // A NaN createdAt cannot be encoded, so this list can be held in memory but never written.
    const QList<FennPlaylist> unencodable{playlist(QStringLiteral("Sin fecha"), {}, std::nan(""))};
    playlists.replaceAll(unencodable);
    QCOMPARE(names(playlists.playlists()), QStringList{QStringLiteral("Sin fecha")}); // kept in memory
    QCOMPARE(writesTo(writes, keyOf(user)), 0);
    // With encoding failed, no write happens and the record keeps the last good list saved by
    // create.
    QCOMPARE(testRecords().read(keyOf(user)), before);
}

void tst_PlaylistStore::playlistsSurviveARestart()
{
    const QUuid user = QUuid::createUuid();
    PlaylistStore playlists(testRecords());
    playlists.activate(user);
    const auto id = playlists.create(QStringLiteral("Persistente"));
    playlists.add(catalogSong(QStringLiteral("A"), QStringLiteral("aaaaaaaaaaa")), *id);

    // A second RecordFolder over the same path stands in for a new process. The saves from create
    // and add must already be readable by the time add returns.
    const RecordFolder reread(testRecords().path());
    const auto data = reread.read(keyOf(user));
    QVERIFY(data.has_value());
    QCOMPARE(FennPlaylist::listFromJson(QJsonDocument::fromJson(*data).array()),
             std::optional<QList<FennPlaylist>>(playlists.playlists()));
}

ZZ_TEST_MAIN(tst_PlaylistStore)
#include "tst_PlaylistStore.moc"
