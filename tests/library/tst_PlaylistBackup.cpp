/*
 * Tests the JSON backup of playlists: encode turns a list into bytes, and decode reads bytes back,
 * refusing malformed files and repairing or dropping risky fields. read and write move bytes
 * through a file as tasks that awaitTask waits for, while readFile and writeFile return their
 * results directly. A fixture file pins the exact bytes encode must produce, and the playlist
 * store's record is checked to hold those same bytes. Helpers build a valid song and playlist as
 * JSON objects and change one key at a time, so each data row shows how decode treats a single
 * change.
 */
#include "library/PlaylistBackup.h"
#include "library/PlaylistStore.h"
#include "platform/RecordFolder.h"

#include "AwaitTask.h"
#include "TestMain.h"
#include "TestRecords.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

QUuid uuid(const char *text)
{
    // The tests compare these IDs with ones decode reads from upper-case text, so equality does
    // not depend on the letter case of the literal.
    return QUuid(QString::fromLatin1(text));
}

// The playlists the fixture file holds.
QList<FennPlaylist> fixturePlaylists()
{
    // A catalog song with its main fields set, including a slash and accented letters in its
    // texts.
    const Track catalogSong{.id = uuid("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"),
                            .url = QUrl(QStringLiteral("https://catalog.test/watch?v=abcDEF12_-9")),
                            .title = QStringLiteral("Canción/Uno"),
                            .artist = QStringLiteral("Ana"),
                            .album = QStringLiteral("Álbum"),
                            .artworkURL = QUrl(QStringLiteral("https://art.test/a/1.jpg")),
                            .cloudID = QStringLiteral("abcDEF12_-9")};
    // A local file song with an empty album and no artwork or cloudID, marked as a preview.
    const Track localSong{.id = uuid("0f0e0d0c-0b0a-4908-8706-050403020100"),
                          .url = QUrl::fromLocalFile(QStringLiteral("/home/ana/Música/local.mp3")),
                          .title = QStringLiteral("Local"),
                          .artist = QStringLiteral("Beto"),
                          .album = QString(),
                          .isPreview = true};
    // One playlist with both songs and a fractional creation time, and one empty playlist, so the
    // fixture covers an empty tracks array.
    return {
        {uuid("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"), QStringLiteral("Para correr"), {catalogSong, localSong}, 795139200.25},
        {uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"), QStringLiteral("Vacía"), {}, 700000000},
    };
}

QByteArray fixtureBytes()
{
    // QFINDTESTDATA finds the fixture near the test; a file that cannot be opened gives empty
    // bytes, which backupHasTheFixtureBytes rejects first.
    QFile file(QFINDTESTDATA("fixtures/playlist-backup.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QJsonObject validTrack()
{
    // A song decode keeps exactly as given; the "valid song kept" row checks this, and the other
    // rows change one key of it.
    return {
        {"id", "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D"},
        {"url", "https://catalog.test/watch?v=abcDEF12345"},
        {"title", "Uno"},
        {"artist", "Ana"},
        {"album", ""},
        {"isPreview", false},
        {"artworkURL", "https://art.test/1.jpg"},
        {"cloudID", "abcDEF12345"},
    };
}

QJsonObject trackWith(const QString &key, const QJsonValue &value)
{
    QJsonObject track = validTrack();
    // An undefined value removes the key, giving a song that lacks that field; any other value
    // replaces it.
    if (value.isUndefined())
        track.remove(key);
    else
        track.insert(key, value);
    return track;
}

QJsonObject playlistWith(const QJsonArray &tracks)
{
    // A playlist with fixed ID, name and creation time around the given songs.
    return {{"id", "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"}, {"name", "Lista"}, {"tracks", tracks}, {"createdAt", 1.5}};
}

QByteArray fileOf(const QJsonObject &playlist)
{
    // A backup file is a JSON array of playlists; this one holds a single playlist in compact
    // form.
    return QJsonDocument(QJsonArray{playlist}).toJson(QJsonDocument::Compact);
}

QByteArray fileWithTrack(const QJsonObject &track)
{
    return fileOf(playlistWith({track}));
}

} // namespace

class tst_PlaylistBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupHasTheFixtureBytes();
    void fixtureReadsBack();
    void roundTripThroughAFile();
    void emptyListIsAnEmptyArray();
    void storeRecordHasTheBackupBytes();
    void storeReadsUnescapedRecords();
    void refusalsAndRepairs_data();
    void refusalsAndRepairs();
    void repeatedIdsGetNewOnes();
    void restoredNamesLoseControlCharacters();
    void restoredPlaylistNames_data();
    void restoredPlaylistNames();
    void restoredSongTexts_data();
    void restoredSongTexts();
    void oversizedFilesAreRefused();
    void unreadableFilesAreRefused();
    void writeReplacesAtomically();

private:
    // Created with the test object and kept until it is destroyed, so every test function writes
    // into the same folder.
    QTemporaryDir m_dir;
};

void tst_PlaylistBackup::backupHasTheFixtureBytes()
{
    const QByteArray expected = fixtureBytes();
    QVERIFY(!expected.isEmpty());
    // encode must reproduce the fixture byte for byte, including its spacing and escapes.
    QCOMPARE(PlaylistBackup::encode(fixturePlaylists()), std::optional<QByteArray>(expected));
}

void tst_PlaylistBackup::fixtureReadsBack()
{
    // Decoding the fixture must give back equal playlists: IDs, names, times and every song field.
    QCOMPARE(PlaylistBackup::decode(fixtureBytes()), std::optional(fixturePlaylists()));
}

void tst_PlaylistBackup::roundTripThroughAFile()
{
    QList<FennPlaylist> playlists = fixturePlaylists();
    // A current time replaces the fixed one, so the round trip also covers a value not picked by
    // hand.
    playlists.first().createdAt = FennPlaylist::now();
    const QString path = m_dir.filePath(PlaylistBackup::defaultFileName);
    const auto bytes = PlaylistBackup::encode(playlists);
    QVERIFY(bytes);
    // write returns a task; awaitTask waits for it and yields true when the file was written.
    QVERIFY(awaitTask(PlaylistBackup::write(path, *bytes)));
    QCOMPARE(awaitTask(PlaylistBackup::read(path)), std::optional(playlists));
}

void tst_PlaylistBackup::emptyListIsAnEmptyArray()
{
    // No playlists encode to an empty JSON array, and that array decodes to an empty list rather
    // than a refusal.
    QCOMPARE(PlaylistBackup::encode({}), std::optional<QByteArray>("[]"));
    QCOMPARE(PlaylistBackup::decode("[]"), std::optional(QList<FennPlaylist>()));
    // A creation time JSON cannot hold: nothing to write.
    QList<FennPlaylist> playlists = fixturePlaylists();
    playlists.last().createdAt = std::numeric_limits<double>::infinity();
    // Infinity has no JSON form, so encode as a whole returns nullopt.
    QCOMPARE(PlaylistBackup::encode(playlists), std::nullopt);
}

void tst_PlaylistBackup::storeRecordHasTheBackupBytes()
{
    PlaylistStore store(testRecords());
    // With no user the store's owner is "guest", so its record key is the prefix plus "guest".
    store.activate(std::nullopt);
    store.replaceAll(fixturePlaylists());
    // The store's record holds exactly the backup encoding, so record and backup share one format.
    QCOMPARE(testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest")),
             std::optional<QByteArray>(fixtureBytes()));
}

void tst_PlaylistBackup::storeReadsUnescapedRecords()
{
    const QUuid user = QUuid::createUuid();
    // Turning each "\/" escape into a plain slash gives JSON with the same meaning, which the
    // store must still read.
    const QByteArray unescaped = QByteArray(fixtureBytes()).replace("\\/", "/");
    QVERIFY(!unescaped.contains("\\/"));
    // The key uses the owner text the store builds: the UUID upper-cased without braces.
    testRecords().write(PlaylistStore::recordPrefix + user.toString(QUuid::WithoutBraces).toUpper(), unescaped);
    PlaylistStore store(testRecords());
    store.activate(user);
    QCOMPARE(store.playlists(), fixturePlaylists());
    QCOMPARE(store.owner(), user.toString(QUuid::WithoutBraces).toUpper());
}

void tst_PlaylistBackup::refusalsAndRepairs_data()
{
    QTest::addColumn<QByteArray>("file");
    // The first playlist's songs after reading, as compact JSON; empty for a refused file.
    QTest::addColumn<QByteArray>("tracks");

    // Builds the expected songs in the same compact form that refusalsAndRepairs produces from the
    // decoded list.
    const auto tracksOf = [](const QList<QJsonObject> &tracks) {
        QJsonArray array;
        for (const QJsonObject &track : tracks)
            array.append(track);
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    };
    // An empty expected value marks a row where decode must refuse the whole file.
    const QByteArray refused;

    // Refused: a top level that is not an array of playlist objects, or a playlist or song whose
    // required field is missing or has the wrong type.
    QTest::newRow("empty file") << QByteArray() << refused;
    QTest::newRow("not JSON") << QByteArray("[{") << refused;
    QTest::newRow("object at the top") << QByteArray("{}") << refused;
    QTest::newRow("null") << QByteArray("null") << refused;
    QTest::newRow("array of numbers") << QByteArray("[1]") << refused;
    QJsonObject datedText = playlistWith({});
    datedText.insert("createdAt", "2024-05-01T10:00:00Z");
    // createdAt must be a number; a date string refuses the file.
    QTest::newRow("createdAt as a date text") << fileOf(datedText) << refused;
    QJsonObject noName = playlistWith({});
    noName.remove("name");
    QTest::newRow("missing name") << fileOf(noName) << refused;
    QJsonObject badID = playlistWith({});
    badID.insert("id", "6F1C2B3A4D5E4F608A7B9C0D1E2F3A4B");
    // An ID without its hyphens does not parse, and that refuses the file.
    QTest::newRow("id without hyphens") << fileOf(badID) << refused;
    QJsonObject tracksText = playlistWith({});
    tracksText.insert("tracks", "none");
    QTest::newRow("tracks not an array") << fileOf(tracksText) << refused;
    QTest::newRow("song without isPreview") << fileWithTrack(trackWith("isPreview", QJsonValue::Undefined)) << refused;
    QTest::newRow("song url not a text") << fileWithTrack(trackWith("url", 7)) << refused;

    // From here decode keeps the file and may change only the songs.
    QTest::newRow("valid song kept") << fileWithTrack(validTrack()) << tracksOf({validTrack()});
    QJsonObject extra = playlistWith({validTrack()});
    extra.insert("colour", "red");
    QTest::newRow("unknown keys ignored") << fileOf(extra) << tracksOf({validTrack()});
    // Escaped and plain slashes decode to the same song.
    QTest::newRow("unescaped slashes")
        << QByteArray(fileWithTrack(validTrack())).replace("\\/", "/") << tracksOf({validTrack()});
    // file, http and https URLs keep the song; ftp, javascript and a URL with no scheme drop that
    // song alone.
    QTest::newRow("file song kept") << fileWithTrack(trackWith("url", "file:///home/ana/a.mp3"))
                                    << tracksOf({trackWith("url", "file:///home/ana/a.mp3")});
    QTest::newRow("plain http kept") << fileWithTrack(trackWith("url", "http://media.test/a.mp3"))
                                     << tracksOf({trackWith("url", "http://media.test/a.mp3")});
    QTest::newRow("ftp song left out") << fileWithTrack(trackWith("url", "ftp://media.test/a.mp3")) << tracksOf({});
    QTest::newRow("script song left out") << fileWithTrack(trackWith("url", "javascript:alert(1)")) << tracksOf({});
    QTest::newRow("song without scheme left out") << fileWithTrack(trackWith("url", "media/a.mp3")) << tracksOf({});
    // Only the bad song is dropped; the valid one after it stays.
    QTest::newRow("only the bad song left out")
        << fileOf(playlistWith({trackWith("url", "ftp://media.test/a.mp3"), validTrack()})) << tracksOf({validTrack()});
    // A cloudID that is too short, or holds a path or an option, is removed while the rest of the
    // song stays.
    QTest::newRow("short cloudID dropped") << fileWithTrack(trackWith("cloudID", "abc"))
                                           << tracksOf({trackWith("cloudID", QJsonValue::Undefined)});
    QTest::newRow("path in cloudID dropped") << fileWithTrack(trackWith("cloudID", "../../etc/x"))
                                             << tracksOf({trackWith("cloudID", QJsonValue::Undefined)});
    QTest::newRow("option in cloudID dropped") << fileWithTrack(trackWith("cloudID", "--exec=rm -"))
                                               << tracksOf({trackWith("cloudID", QJsonValue::Undefined)});
    // Artwork that is a local file or inline data loses just that field.
    QTest::newRow("file artwork dropped") << fileWithTrack(trackWith("artworkURL", "file:///etc/passwd"))
                                          << tracksOf({trackWith("artworkURL", QJsonValue::Undefined)});
    QTest::newRow("data artwork dropped") << fileWithTrack(trackWith("artworkURL", "data:image/png;base64,AA=="))
                                          << tracksOf({trackWith("artworkURL", QJsonValue::Undefined)});
}

void tst_PlaylistBackup::refusalsAndRepairs()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, tracks);
    const auto playlists = PlaylistBackup::decode(file);
    // Refused rows expect nullopt and stop here.
    if (tracks.isEmpty()) {
        QCOMPARE(playlists, std::nullopt);
        return;
    }
    QVERIFY(playlists);
    QCOMPARE(playlists->size(), 1);
    // Songs are compared through Track::listToJson in compact form, so a removed field shows up as
    // a missing key.
    QCOMPARE(QJsonDocument(Track::listToJson(playlists->first().tracks)).toJson(QJsonDocument::Compact), tracks);
}

void tst_PlaylistBackup::repeatedIdsGetNewOnes()
{
    QJsonObject first = playlistWith({validTrack()});
    QJsonObject second = playlistWith({});
    second.insert("name", "Segunda");
    QJsonObject third = playlistWith({});
    third.insert("name", "Tercera");
    // The third playlist has its own ID; the first, second and fourth share one.
    third.insert("id", "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    QJsonObject fourth = playlistWith({});
    fourth.insert("name", "Cuarta");
    const QByteArray file = QJsonDocument(QJsonArray{first, second, third, fourth}).toJson(QJsonDocument::Compact);

    const auto playlists = PlaylistBackup::decode(file);
    QVERIFY(playlists);
    QCOMPARE(playlists->size(), 4);
    // The first holder of a repeated ID keeps it, as does the unique one; later repeats get new
    // IDs, four distinct in all, while names and order stay.
    QCOMPARE(playlists->at(0).id, uuid("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"));
    QCOMPARE(playlists->at(0).tracks.size(), 1);
    QCOMPARE(playlists->at(2).id, uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));
    QSet<QUuid> ids;
    for (const FennPlaylist &playlist : *playlists)
        ids.insert(playlist.id);
    QCOMPARE(ids.size(), 4);
    QCOMPARE(playlists->at(1).name, QStringLiteral("Segunda"));
    QCOMPARE(playlists->at(3).name, QStringLiteral("Cuarta"));
}

void tst_PlaylistBackup::restoredNamesLoseControlCharacters()
{
    // Shown as written, this name reads backwards from the override on.
    QJsonObject reversed = playlistWith({});
    // Control characters, a right-to-left override with its pop, and an isolate pair are all
    // removed, leaving only the visible letters and spaces.
    reversed.insert("name", QStringLiteral("Ctrl\u0007\u0085 \u202Eedirrevo\u202C-LTR\u2066x\u2069"));
    QJsonObject plain = playlistWith({});
    plain.insert("id", "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    // Right-to-left letters and an emoji are ordinary text and must come back unchanged.
    plain.insert("name", QStringLiteral("Canción \u05E9\u05DC\u05D5\u05DD 🎵"));
    const auto playlists = PlaylistBackup::decode(QJsonDocument(QJsonArray{reversed, plain}).toJson(QJsonDocument::Compact));
    QVERIFY(playlists);
    QCOMPARE(playlists->size(), 2);
    QCOMPARE(playlists->at(0).name, QStringLiteral("Ctrl edirrevo-LTRx"));
    QCOMPARE(playlists->at(1).name, QStringLiteral("Canción \u05E9\u05DC\u05D5\u05DD 🎵"));
}

void tst_PlaylistBackup::restoredPlaylistNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QStringLiteral("Para correr") << QStringLiteral("Para correr");
    QTest::newRow("override") << QStringLiteral("\u202Ererroc araP") << QStringLiteral("rerroc araP");
    // An escape sequence loses its parameters ("[31m", "[0m") along with the ESC itself.
    QTest::newRow("escape sequence") << QStringLiteral("\u001B[31mPara correr\u001B[0m") << QStringLiteral("Para correr");
    QTest::newRow("NUL") << QStringLiteral("Para\u0000 correr") << QStringLiteral("Para correr");
    // A name that is empty, or blank once controls are gone, becomes the default "Playlist".
    QTest::newRow("only overrides") << QStringLiteral("\u202E\u202E\u202E") << QStringLiteral("Playlist");
    QTest::newRow("blank once cleaned") << QStringLiteral(" \u0000 ") << QStringLiteral("Playlist");
    QTest::newRow("empty") << QString() << QStringLiteral("Playlist");
    // An emoji and a two-character flag must survive as they are.
    QTest::newRow("emoji") << QStringLiteral("Fiesta 🎵🇲🇽") << QStringLiteral("Fiesta 🎵🇲🇽");
}

void tst_PlaylistBackup::restoredPlaylistNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QJsonObject playlist = playlistWith({});
    playlist.insert("name", name);

    const auto playlists = PlaylistBackup::decode(fileOf(playlist));

    QVERIFY(playlists);
    QCOMPARE(playlists->size(), 1);
    QCOMPARE(playlists->first().name, shown);
}

void tst_PlaylistBackup::restoredSongTexts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownArtist");
    QTest::addColumn<QString>("shownAlbum");

    QTest::newRow("plain") << QStringLiteral("Uno") << QStringLiteral("Ana") << QStringLiteral("Álbum")
                           << QStringLiteral("Uno") << QStringLiteral("Ana") << QStringLiteral("Álbum");
    QTest::newRow("override") << QStringLiteral("\u202EtsitrA") << QStringLiteral("Ana\u202E") << QStringLiteral("\u2067Álbum")
                              << QStringLiteral("tsitrA") << QStringLiteral("Ana") << QStringLiteral("Álbum");
    // Besides ESC sequences, the single-character U+009B introducer and a sequence ended by BEL
    // are removed together with their parameters.
    QTest::newRow("escape sequences") << QStringLiteral("\u001B[31mUno\u001B[0m") << QStringLiteral("\u009B1mAna")
                                      << QStringLiteral("\u001B]0;x\u0007Álbum") << QStringLiteral("Uno")
                                      << QStringLiteral("Ana") << QStringLiteral("Álbum");
    QTest::newRow("NUL") << QStringLiteral("Tra\u0000ck") << QStringLiteral("A\u0000na") << QStringLiteral("Álbum\u0000")
                         << QStringLiteral("Track") << QStringLiteral("Ana") << QStringLiteral("Álbum");
    // Title and artist that clean to nothing get the defaults shown; an album that cleans to
    // nothing stays empty.
    QTest::newRow("only controls") << QStringLiteral("\u202E\u202E") << QStringLiteral("\u0000\u001B[0m")
                                   << QStringLiteral("\u0007") << QStringLiteral("Sin título")
                                   << QStringLiteral("Artista desconocido") << QString();
    // Empty texts get no default: only texts that had characters and lost them all do.
    QTest::newRow("empty stays empty") << QString() << QString() << QString() << QString() << QString() << QString();
    QTest::newRow("emoji") << QStringLiteral("Fiesta 🎵🇲🇽") << QStringLiteral("👩‍🎤") << QStringLiteral("🌙")
                           << QStringLiteral("Fiesta 🎵🇲🇽") << QStringLiteral("👩‍🎤") << QStringLiteral("🌙");
}

void tst_PlaylistBackup::restoredSongTexts()
{
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownArtist);
    QFETCH(QString, shownAlbum);
    QJsonObject track = validTrack();
    track.insert("title", title);
    track.insert("artist", artist);
    track.insert("album", album);

    const auto playlists = PlaylistBackup::decode(fileWithTrack(track));

    QVERIFY(playlists);
    QCOMPARE(playlists->first().tracks.size(), 1);
    const Track restored = playlists->first().tracks.first();
    QCOMPARE(restored.title, shownTitle);
    QCOMPARE(restored.artist, shownArtist);
    QCOMPARE(restored.album, shownAlbum);
}

void tst_PlaylistBackup::oversizedFilesAreRefused()
{
    // An empty array padded with white space to exactly the bound still reads; one byte more does not.
    QByteArray atBound("[]");
    // Pads to maximumFileSize bytes in total: two brackets, the rest spaces.
    atBound.append(PlaylistBackup::maximumFileSize - atBound.size(), ' ');
    const QString path = m_dir.filePath(QStringLiteral("grande.json"));
    // writeFile returns its result directly, planting the file without a task.
    QVERIFY(PlaylistBackup::writeFile(path, atBound));
    QCOMPARE(awaitTask(PlaylistBackup::read(path)), std::optional(QList<FennPlaylist>()));
    QVERIFY(PlaylistBackup::writeFile(path, atBound + ' '));
    // Both the direct readFile and the task read refuse the file that is one byte over the bound.
    QCOMPARE(PlaylistBackup::readFile(path), std::nullopt);
    QCOMPARE(awaitTask(PlaylistBackup::read(path)), std::nullopt);
    // A device that reports no size and never ends.
    QCOMPARE(PlaylistBackup::readFile(QStringLiteral("/dev/zero")), std::nullopt);
}

void tst_PlaylistBackup::unreadableFilesAreRefused()
{
    // A missing file and a folder path both give nullopt rather than an empty list.
    QCOMPARE(awaitTask(PlaylistBackup::read(m_dir.filePath(QStringLiteral("no-existe.json")))), std::nullopt);
    QCOMPARE(awaitTask(PlaylistBackup::read(m_dir.path())), std::nullopt);
}

void tst_PlaylistBackup::writeReplacesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copia.json"));
    // Earlier content with other bytes, which the task write must replace whole.
    QVERIFY(PlaylistBackup::writeFile(path, "[\"antes\"]"));
    QVERIFY(awaitTask(PlaylistBackup::write(path, "[]")));
    // Reading back returns only the new bytes, with nothing left from the old content.
    QCOMPARE(PlaylistBackup::readFile(path), std::optional<QByteArray>("[]"));
    // A folder that does not exist: nothing is written and the answer says so.
    QVERIFY(!awaitTask(PlaylistBackup::write(dir.filePath(QStringLiteral("falta/copia.json")), "[]")));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"copia.json"}));
}

ZZ_TEST_MAIN(tst_PlaylistBackup)
#include "tst_PlaylistBackup.moc"
