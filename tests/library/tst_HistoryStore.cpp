/*
 * Tests the history store against the shared test records. Each test seeds a record directly with
 * store(), builds a HistoryStore, picks an owner with activate(), which takes a user uuid or
 * nullopt for the guest, then calls record() or clear(). It then checks the in-memory list, the
 * tracksChanged signal, and what was written back, read through saved(). User records live under
 * keyOf(uuid) and the guest record under guestKey. An unreadable record is left untouched when
 * read and only moved to an aside copy when the store next saves over it.
 */
#include "library/HistoryStore.h"
#include "platform/RecordFolder.h"

#include "TestMain.h"
#include "TestRecords.h"
#include "TestTracks.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// Only the guest has a fixed key, so init() deletes this record before every test.
const QString guestKey = QStringLiteral("zeduzizuz.history.guest");

// The album is fixed. cloudID is optional so rows can build tracks that differ only in whether
// they carry one.
Track song(const QString &title, const QString &url, std::optional<QString> cloudID = std::nullopt)
{
    return testTrack(
        {.url = QUrl(url), .title = title, .album = QStringLiteral("YouTube Music"), .cloudID = std::move(cloudID)});
}

// The videoID goes into both the url and the cloudID, so a catalog song can match an entry by
// either rule tested in record_data.
Track catalogSong(const QString &title, const QString &videoID)
{
    return song(title, QStringLiteral("https://music.youtube.com/watch?v=") + videoID, videoID);
}

QStringList titles(const QList<Track> &tracks)
{
    QStringList result;
    for (const Track &track : tracks)
        result.append(track.title);
    return result;
}

// record() checks that the store saves under exactly this key: the prefix, then the uuid without
// braces, in upper case.
QString keyOf(const QUuid &user)
{
    return HistoryStore::recordPrefix + user.toString(QUuid::WithoutBraces).toUpper();
}

// QVERIFY inside a void helper only returns from the helper on failure. The calling test goes on
// and fails at its own later checks.
void store(const QString &key, const QList<Track> &tracks)
{
    QVERIFY(testRecords().write(key, QJsonDocument(Track::listToJson(tracks)).toJson(QJsonDocument::Compact)));
}

// The saved list, or nothing when the record is missing or does not read.
std::optional<QList<Track>> saved(const QString &key)
{
    const auto data = testRecords().read(key);
    if (!data)
        return std::nullopt;
    return Track::listFromJson(QJsonDocument::fromJson(*data).array());
}

} // namespace

class tst_HistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void createdEmptyReadingNothing();
    void record_data();
    void record();
    void keepsTheNewestHundred();
    void activateSameOwner_data();
    void activateSameOwner();
    void guestAndUserHistoriesAreSeparate();
    void unreadableRecord_data();
    void unreadableRecord();
    void clearRemovesTheRecordAndItsAsideCopy();
};

void tst_HistoryStore::init()
{
    // User keys come from a fresh random uuid in each test, so only the guest record can be left
    // over from an earlier test.
    testRecords().remove(guestKey);
}

void tst_HistoryStore::createdEmptyReadingNothing()
{
    // The guest record exists before construction, yet the list stays empty until activate() reads
    // it.
    store(guestKey, {catalogSong(QStringLiteral("Guardada"), QStringLiteral("aaaaaaaaaaa"))});
    HistoryStore history(testRecords());
    QVERIFY(history.tracks().isEmpty());

    QSignalSpy changed(&history, &HistoryStore::tracksChanged);
    history.activate(std::nullopt);
    QCOMPARE(titles(history.tracks()), QStringList{QStringLiteral("Guardada")});
    // Loading on activate emits tracksChanged exactly once.
    QCOMPARE(changed.count(), 1);
}

// The rows give the matching rules. A played track with a cloudID drops entries with that cloudID
// whatever their url, but never entries without one, even at the same url. A track without a
// cloudID drops every entry with the same url, cloudID or not. The played track goes first and the
// survivors keep their order. For example, P1, A, P2, B with P3 at P1's url loses P1 and P2,
// giving P3, A, B.
void tst_HistoryStore::record_data()
{
    QTest::addColumn<QList<Track>>("existing");
    QTest::addColumn<Track>("played");
    QTest::addColumn<QStringList>("expected");

    const QString u = QStringLiteral("https://music.youtube.com/watch?v=uuuuuuuuuuu");
    const QString preview = QStringLiteral("https://audio.example/clip.m4a");

    QTest::newRow("same catalog song again: one entry, at the front")
        << QList<Track>{catalogSong("A", "aaaaaaaaaaa"), catalogSong("B", "bbbbbbbbbbb")}
        << catalogSong("A otra vez", "aaaaaaaaaaa") << QStringList{"A otra vez", "B"};
    QTest::newRow("cloudID matches whatever the url")
        << QList<Track>{song("A", u, "aaaaaaaaaaa")} << song("X", preview, "aaaaaaaaaaa") << QStringList{"X"};
    QTest::newRow("no cloudID: same url drops an entry that has one")
        << QList<Track>{song("A", u, "aaaaaaaaaaa"), catalogSong("B", "bbbbbbbbbbb")} << song("L", u)
        << QStringList{"L", "B"};
    QTest::newRow("cloudID: same url without cloudID is another song")
        << QList<Track>{song("P", u)} << song("C", u, "ccccccccccc") << QStringList{"C", "P"};
    QTest::newRow("cloudID never matches entries without one")
        << QList<Track>{song("P", preview)} << song("C", preview, "ccccccccccc") << QStringList{"C", "P"};
    QTest::newRow("different songs: both kept")
        << QList<Track>{song("P", preview)} << song("Q", u) << QStringList{"Q", "P"};
    QTest::newRow("every matching entry goes, the others keep their order")
        << QList<Track>{song("P1", preview), catalogSong("A", "aaaaaaaaaaa"), song("P2", preview),
                        catalogSong("B", "bbbbbbbbbbb")}
        << song("P3", preview) << QStringList{"P3", "A", "B"};
    QTest::newRow("first song ever") << QList<Track>{} << song("Q", u) << QStringList{"Q"};
}

void tst_HistoryStore::record()
{
    QFETCH(QList<Track>, existing);
    QFETCH(Track, played);
    QFETCH(QStringList, expected);

    const QUuid user = QUuid::createUuid();
    store(keyOf(user), existing);
    HistoryStore history(testRecords());
    history.activate(user);
    // Activating loads the seeded list unchanged, so every row starts from exactly its existing
    // column.
    QCOMPARE(history.tracks(), existing);

    QSignalSpy changed(&history, &HistoryStore::tracksChanged);
    history.record(played);
    QCOMPARE(titles(history.tracks()), expected);
    // The whole track is compared, not just its title. The new track replaces a matched entry
    // rather than the old entry being moved up.
    QCOMPARE(history.tracks().first(), played); // the track itself, its id included
    QCOMPARE(changed.count(), 1);
    // The "tracks" property exposes a TrackListModel that must mirror tracks() after each change.
    QCOMPARE(history.property("tracks").value<TrackListModel *>()->tracks(), history.tracks());
    // Saved at once, under the owner's key.
    QCOMPARE(saved(keyOf(user)), std::optional<QList<Track>>(history.tracks()));
}

void tst_HistoryStore::keepsTheNewestHundred()
{
    const QUuid user = QUuid::createUuid();
    // A full history of songs 100 down to 1, as a hundred plays left it; the next play goes past the bound.
    QList<Track> full;
    // Titles and urls both carry the number, and entries run newest first, 100 down to 1.
    for (int i = 100; i >= 1; --i)
        full.append(song(QString::number(i), QStringLiteral("https://audio.example/%1.m4a").arg(i)));
    store(keyOf(user), full);
    HistoryStore history(testRecords());
    history.activate(user);
    QCOMPARE(history.tracks(), full);
    history.record(song(QStringLiteral("101"), QStringLiteral("https://audio.example/101.m4a")));

    QCOMPARE(history.tracks().size(), 100);
    QCOMPARE(history.tracks().first().title, QStringLiteral("101"));
    // Recording 101 pushes out the oldest entry, "1", so "2" is now last.
    QCOMPARE(history.tracks().last().title, QStringLiteral("2"));
    QCOMPARE(saved(keyOf(user))->size(), 100);

    // Playing a song already held moves it to the front and drops nothing else.
    history.record(song(QStringLiteral("50 otra vez"), QStringLiteral("https://audio.example/50.m4a")));
    QCOMPARE(history.tracks().size(), 100);
    QCOMPARE(history.tracks().first().title, QStringLiteral("50 otra vez"));
    QCOMPARE(history.tracks().last().title, QStringLiteral("2"));
    QVERIFY(!titles(history.tracks()).contains(QStringLiteral("50")));
}

void tst_HistoryStore::activateSameOwner_data()
{
    QTest::addColumn<bool>("listHeld");
    QTest::addColumn<QStringList>("expected");

    // A record changed meanwhile is seen only when the list is empty.
    QTest::newRow("list held: nothing read") << true << QStringList{"Escuchada"};
    // Here the first activate found no record, so the list is empty and the record written
    // afterwards is read.
    QTest::newRow("list empty: read again") << false << QStringList{"Cambiada"};
}

void tst_HistoryStore::activateSameOwner()
{
    QFETCH(bool, listHeld);
    QFETCH(QStringList, expected);

    const QUuid user = QUuid::createUuid();
    HistoryStore history(testRecords());
    history.activate(user);
    if (listHeld)
        history.record(song(QStringLiteral("Escuchada"), QStringLiteral("https://audio.example/1.m4a")));
    store(keyOf(user), {song(QStringLiteral("Cambiada"), QStringLiteral("https://audio.example/2.m4a"))});

    history.activate(user);
    QCOMPARE(titles(history.tracks()), expected);
}

void tst_HistoryStore::guestAndUserHistoriesAreSeparate()
{
    const QUuid user = QUuid::createUuid();
    HistoryStore history(testRecords());
    history.activate(std::nullopt);
    history.record(catalogSong(QStringLiteral("Invitado"), QStringLiteral("ggggggggggg")));

    // Switching owner loads that owner's record; the user has none yet, so the list is empty.
    history.activate(user);
    QVERIFY(history.tracks().isEmpty());
    history.record(catalogSong(QStringLiteral("Usuaria"), QStringLiteral("uuuuuuuuuuu")));
    // Each record() saves only under the current owner's key.
    QCOMPARE(titles(*saved(guestKey)), QStringList{QStringLiteral("Invitado")});
    QCOMPARE(titles(*saved(keyOf(user))), QStringList{QStringLiteral("Usuaria")});

    history.activate(std::nullopt);
    QCOMPARE(titles(history.tracks()), QStringList{QStringLiteral("Invitado")});
    history.activate(user);
    QCOMPARE(titles(history.tracks()), QStringList{QStringLiteral("Usuaria")});
}

void tst_HistoryStore::unreadableRecord_data()
{
    QTest::addColumn<QByteArray>("stored");

    const Track good = catalogSong(QStringLiteral("Buena"), QStringLiteral("aaaaaaaaaaa"));
    QJsonObject lacking = catalogSong(QStringLiteral("Sin isPreview"), QStringLiteral("bbbbbbbbbbb")).toJson();
    lacking.remove(QStringLiteral("isPreview"));
    // One good entry next to one lacking isPreview.
    const QJsonArray oneBadTrack{good.toJson(), lacking};

    QTest::newRow("not JSON") << QByteArray("\xff\xfe not json");
    QTest::newRow("JSON object, not an array") << QByteArray(R"({"tracks":[]})");
    // A single bad track makes the whole record unreadable, so the good entry is not kept either.
    QTest::newRow("one track lacks isPreview") << QJsonDocument(oneBadTrack).toJson(QJsonDocument::Compact);
    QTest::newRow("array of numbers") << QByteArray("[1,2,3]");
}

void tst_HistoryStore::unreadableRecord()
{
    QFETCH(QByteArray, stored);

    const QUuid user = QUuid::createUuid();
    const QString key = keyOf(user);
    QVERIFY(testRecords().write(key, stored));

    HistoryStore history(testRecords());
    history.activate(user);
    QVERIFY(history.tracks().isEmpty());
    // Reading an unreadable record neither rewrites it nor sets it aside.
    QCOMPARE(testRecords().read(key), std::optional<QByteArray>(stored)); // nothing written back
    QVERIFY(testRecords().asideCopies(key).isEmpty());

    const Track played = catalogSong(QStringLiteral("Nueva"), QStringLiteral("nnnnnnnnnnn"));
    history.record(played);
    QCOMPARE(saved(key), std::optional<QList<Track>>(QList<Track>{played}));
    // The first save replaces the record and keeps its old bytes as an aside copy.
    QCOMPARE(testRecords().asideCopies(key), QList<QByteArray>{stored});

    // A later unreadable record goes aside too, and the first aside copy stays.
    QVERIFY(testRecords().write(key, QByteArray("[{}]")));
    history.record(song(QStringLiteral("Otra"), QStringLiteral("https://audio.example/o.m4a")));
    QCOMPARE(titles(*saved(key)), (QStringList{"Otra", "Nueva"}));
    QCOMPARE(testRecords().asideCopies(key), (QList<QByteArray>{stored, "[{}]"}));
}

// clear() empties the list and emits once. It deletes this owner's record and all its aside
// copies, and leaves another user's record alone.
void tst_HistoryStore::clearRemovesTheRecordAndItsAsideCopy()
{
    const QUuid user = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const QString key = keyOf(user);
    store(keyOf(other), {song(QStringLiteral("Ajena"), QStringLiteral("https://audio.example/a.m4a"))});
    QVERIFY(testRecords().write(key, QByteArray("broken")));

    HistoryStore history(testRecords());
    history.activate(user);
    history.record(song(QStringLiteral("Una"), QStringLiteral("https://audio.example/1.m4a")));
    QCOMPARE(testRecords().asideCopies(key), QList<QByteArray>{"broken"});

    QSignalSpy changed(&history, &HistoryStore::tracksChanged);
    history.clear();
    QVERIFY(history.tracks().isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!testRecords().contains(key));
    QVERIFY(testRecords().asideCopies(key).isEmpty());
    QCOMPARE(titles(*saved(keyOf(other))), QStringList{QStringLiteral("Ajena")});

    // Reading again finds nothing.
    history.activate(user);
    // Activating after clear() finds no record and does not create one.
    QVERIFY(history.tracks().isEmpty());
    QVERIFY(!testRecords().contains(key));
}

ZZ_TEST_MAIN(tst_HistoryStore)
#include "tst_HistoryStore.moc"
