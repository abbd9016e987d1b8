/*
 * Tests DownloadStore against a real YTDLPEngine whose packaged yt-dlp is a shell wrapper around
 * FakeYtDlp. The wrapper passes every argument to the fake, and when the fake exits 0 and an
 * extension is set, it writes the content file at the -o template's path and prints that path.
 * init gives every test a fresh engine, cache and store over an empty data home, which holds both
 * the download folders and the records. Tests then choose an owner with activate, download or
 * remove songs, and check the signals, lists, files and JSON records that result.
 */
#include "library/DownloadStore.h"

#include "platform/SettingKeys.h"
#include "AwaitTask.h"
#include "FakeYtDlp.h"
#include "PromptTry.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "TestRecords.h"
#include "TestTracks.h"
#include "platform/Defaults.h"
#include "playback/AudioStreamCache.h"
#include "playback/YTDLPEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using Response = FakeYtDlp::Response;

namespace {

// Fixed clock value. The engine and the stream cache read it as the current time, and init stores
// it as the last background update attempt; cleanup requires that the fake never ran an update.
constexpr double now = 1'700'000'000;
const QString wifiText = QString::fromUtf8("Conéctate a Wi\u2011Fi para descargar esta canción.");
const QString cannotText = QString::fromUtf8("Esta canción no se puede descargar.");
const QString failedText = QString::fromUtf8("No se pudo descargar la canción.");
const QString finishedText = QStringLiteral("Descarga terminada.");
const QString removedText = QStringLiteral("Descarga eliminada.");
// Records are kept per owner: the guest under this key, a user under the same prefix plus the UUID
// as userText spells it.
const QString guestKey = QStringLiteral("zeduzizuz.downloads.guest");
// userText must stay this UUID in upper case without braces, because both the record key and the
// user's download folder are checked by that text.
const QUuid user = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
const QString userText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString userKey = QStringLiteral("zeduzizuz.downloads.") + userText;
// How long a fake download takes: it is still running at checks made right after its start, which run
// before the event loop could hear of its end.
constexpr double stillRunning = 0.01;

// Network path handed to the store by raw pointer. It is created with new and never deleted here;
// the test keeps it only to drive it.
class FakeNetworkPath : public NetworkPath
{
public:
    // Counts how often the store starts watching the path.
    void start() override { ++starts; }
    // Each call is a fresh report. Only the Wi-Fi flag matters to the tests; the interface name
    // just follows it.
    void send(bool wifi) { report({wifi, wifi ? QStringLiteral("wlan0") : QStringLiteral("eth0")}); }

    int starts = 0;
};

// Root of every owner's download folder. init wipes the data home, so this folder exists only once
// the store has made it.
QString dataFolder()
{
    return IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/Downloads");
}

// One folder per owner: "guest" when signed out, userText for the user.
QString ownerFolder(const QString &owner)
{
    return dataFolder() + QLatin1Char('/') + owner;
}

// Catalog track whose page URL ends in the ID, or in x when there is none. Its artwork is named
// after the title, so copied fields can be compared.
Track catalogSong(const QString &title, std::optional<QString> videoID)
{
    const QString page = QStringLiteral("https://music.youtube.com/watch?v=") + videoID.value_or(QStringLiteral("x"));
    return testTrack({.url = QUrl(page),
                      .title = title,
                      .artworkURL = QUrl(QStringLiteral("https://images.invalid/") + title + QStringLiteral(".jpg")),
                      .cloudID = std::move(videoID)});
}

// Entry as a record holds it: a local file URL plus the cloud ID that songs are matched by.
Track localEntry(const QString &title, const QString &path, const QString &videoID)
{
    return testTrack({.url = QUrl::fromLocalFile(path), .title = title, .cloudID = videoID});
}

// Makes the parent folders and writes 5 bytes. It is true only when the file opened and all 5
// bytes were written.
bool writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("audio") == 5;
}

// Writes the list in the same JSON shape that saved() reads back. A failed QVERIFY returns from
// this helper only, and the calling test goes on.
void storeRecord(const QString &key, const QList<Track> &tracks)
{
    QVERIFY(testRecords().write(key, QJsonDocument(Track::listToJson(tracks)).toJson(QJsonDocument::Compact)));
}

// The saved list, or nothing when the record is missing or does not read.
std::optional<QList<Track>> saved(const QString &key)
{
    // nullopt only when no record exists for the key.
    const auto data = testRecords().read(key);
    if (!data)
        return std::nullopt;
    // Bytes that do not parse give a null document whose array() is empty, so what listFromJson
    // makes of that decides the result.
    return Track::listFromJson(QJsonDocument::fromJson(*data).array());
}

// Titles give a short, ordered view of a list for comparisons.
QStringList titles(const QList<Track> &tracks)
{
    QStringList result;
    for (const Track &track : tracks)
        result.append(track.title);
    return result;
}

} // namespace

// Every test runs between init, which builds an unactivated store on an empty data home, and
// cleanup, which destroys the store and checks that no yt-dlp update ran.
class tst_DownloadStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createdEmptyWatchingThePath();
    void pathReportedBeforeTheStore();
    void guards_data();
    void guards();
    void downloadKeepsTheFile();
    void namedByItsContainer_data();
    void namedByItsContainer();
    void failures_data();
    void failures();
    void failedRunKeepsTheEndOfItsOutputInTheLog();
    void sameSongTwiceRunsOnce();
    void startDownloadRunsWithoutTheCaller();
    void differentSongsRunSideBySide();
    void downloadAgainAfterRemoval();
    void finishAfterOwnerSwitch();
    void removeDownload_data();
    void removeDownload();
    void removeDeletesOnlyDownloadedFiles_data();
    void removeDeletesOnlyDownloadedFiles();
    void ownersAreSeparate();
    void restoreKeepsOnlyExistingFiles();
    void unreadableRecordKeptAside_data();
    void unreadableRecordKeptAside();
    void storeGoneBeforeTheDownloadEnds();

private:
    // yt-dlp writes "<template without .%(ext)s>.<extension>" and prints its path, unless the scripted
    // response fails or the extension is empty.
    void setExtension(const QByteArray &extension);
    // The bytes of the file yt-dlp writes.
    void setContent(const QByteArray &content);
    // Replaces the store as a new process would: a new path and store over the same defaults and
    // records, with nothing read until activate.
    void makeStore();
    // Built anew for each store. The catalog base here is what the watch URL passed to yt-dlp is
    // built from, as downloadKeepsTheFile checks.
    YTDLPService service() const
    {
        return YTDLPService(*m_engine, *m_cache, testDefaults(), QStringLiteral("https://catalog.invalid"));
    }
    // Where the store is expected to put a song: <owner folder>/<videoID>.<extension>, with m4a
    // unless a test names another.
    QString fileOf(const QString &owner, const QString &videoID, const QString &extension = QStringLiteral("m4a"))
    {
        return ownerFolder(owner) + QLatin1Char('/') + videoID + QLatin1Char('.') + extension;
    }
    // Downloads through the store and waits; the song's file must then be in the list.
    void downloadNow(const Track &track);

    // Holds the scripted responses and records each run's arguments; the wrapper script runs its
    // program.
    FakeYtDlp m_fake;
    // Holds the wrapper and the two files it reads on every run, so setExtension and setContent
    // take effect on the next run without rebuilding anything.
    QTemporaryDir m_scripts;
    // A new folder per test, so an engine installed by one test is not found by the next.
    std::unique_ptr<QTemporaryDir> m_engineDir;
    std::unique_ptr<YTDLPEngine> m_engine;
    std::unique_ptr<AudioStreamCache> m_cache;
    std::unique_ptr<DownloadStore> m_store;
    // Valid only for the current store, because makeStore replaces both.
    FakeNetworkPath *m_path = nullptr;
};

void tst_DownloadStore::initTestCase()
{
    // The wrapper remembers the argument after -o and runs the fake. On status 0 with a template
    // and a non-empty extension, it strips the literal ".%(ext)s" suffix, writes the content there
    // under the chosen extension and prints the path, the way yt-dlp reports its file. It always
    // exits with the fake's status.
    QByteArray script = R"SH(#!/bin/sh
out=
prev=
for a in "$@"; do
    if [ "$prev" = "-o" ]; then out=$a; fi
    prev=$a
done
'@FAKE@' "$@"
code=$?
ext=$(cat '@EXT@')
if [ "$code" = 0 ] && [ -n "$out" ] && [ -n "$ext" ]; then
    file="${out%".%(ext)s"}.$ext"
    cat '@CONTENT@' > "$file"
    printf '%s\n' "$file"
fi
exit "$code"
)SH";
    // Each placeholder becomes an absolute path in file-system encoding, read by the script at run
    // time.
    script.replace("@FAKE@", QFile::encodeName(m_fake.program()))
        .replace("@EXT@", QFile::encodeName(m_scripts.filePath(QStringLiteral("extension"))))
        .replace("@CONTENT@", QFile::encodeName(m_scripts.filePath(QStringLiteral("content"))));
    QFile file(m_scripts.filePath(QStringLiteral("yt-dlp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    // Owner execute permission lets the engine run the wrapper as its packaged yt-dlp.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void tst_DownloadStore::init()
{
    Defaults &defaults = testDefaults();
    // Same value the engine's clock returns, so the last attempt is at the present moment.
    defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, now);
    // Leaves the Wi-Fi rule unset; guards shows that unset allows downloads as off does.
    defaults.remove(QStringLiteral("downloadOnlyWiFi"));
    // The records lie in the data folder too.
    QDir(IsolatedEnvironment::current().dataHome()).removeRecursively();
    // Recreated empty: no records and no Downloads folder.
    QVERIFY(QDir().mkpath(IsolatedEnvironment::current().dataHome()));

    m_fake.clearRuns();
    // Defaults make a download succeed: one successful response, m4a, and content "audio", giving
    // <id>.m4a unless a test changes them.
    m_fake.setResponses({Response{}});
    setExtension("m4a");
    setContent("audio");
    m_engineDir = std::make_unique<QTemporaryDir>();
    const QStringList packaged = {m_scripts.filePath(QStringLiteral("yt-dlp"))};
    // The engine's folder, its packaged candidates (only the wrapper), and the fixed clock.
    m_engine = std::make_unique<YTDLPEngine>(
        YTDLPEngine::Configuration{m_engineDir->filePath(QStringLiteral("Engine")), [packaged] { return packaged; },
                                   [] { return now; }},
        testDefaults());
    m_cache = std::make_unique<AudioStreamCache>([] { return now; });
    // Installed ahead, so that a download reaches yt-dlp without waiting.
    awaitTask(m_engine->prepare());
    // The store is made but not activated; each test chooses the owner itself.
    makeStore();
}

void tst_DownloadStore::cleanup()
{
    // The store is destroyed before the check, so its runs are over or dropped first.
    m_store.reset();
    QCOMPARE(m_fake.updateCount(), 0);
}

void tst_DownloadStore::setExtension(const QByteArray &extension)
{
    QFile file(m_scripts.filePath(QStringLiteral("extension")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(extension);
}

void tst_DownloadStore::setContent(const QByteArray &content)
{
    QFile file(m_scripts.filePath(QStringLiteral("content")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void tst_DownloadStore::makeStore()
{
    // The old store goes first, so two stores never watch paths at once, and m_path then points at
    // the new store's path.
    m_store.reset();
    m_path = new FakeNetworkPath;
    m_store = std::make_unique<DownloadStore>(m_path, service(), testDefaults(), testRecords());
}

void tst_DownloadStore::downloadNow(const Track &track)
{
    // waitFor runs an event loop until the task ends. On failure, the check shows the store's
    // message so the cause is visible.
    QCoro::waitFor(m_store->download(track));
    QVERIFY2(m_store->isDownloaded(track), qPrintable(m_store->message()));
}

void tst_DownloadStore::createdEmptyWatchingThePath()
{
    // A record and its file exist before the store is built, so construction is shown to read
    // neither.
    storeRecord(guestKey, {localEntry(QStringLiteral("Guardada"), fileOf(QStringLiteral("guest"), QStringLiteral("aaaaaaaaaaa")),
                                      QStringLiteral("aaaaaaaaaaa"))});
    QVERIFY(writeFile(fileOf(QStringLiteral("guest"), QStringLiteral("aaaaaaaaaaa"))));
    makeStore();

    // Construction starts watching the path exactly once.
    QCOMPARE(m_path->starts, 1);
    QVERIFY(m_store->tracks().isEmpty()); // nothing is read before activate()
    QVERIFY(m_store->downloading().isEmpty());
    QCOMPARE(m_store->message(), QString());

    m_store->activate(std::nullopt);
    QCOMPARE(titles(m_store->tracks()), QStringList{QStringLiteral("Guardada")});
}

void tst_DownloadStore::pathReportedBeforeTheStore()
{
    // A path repeats nothing until it changes, so the store must take the report it already holds.
    testDefaults().setBool(QStringLiteral("downloadOnlyWiFi"), true);
    // Built by hand instead of by makeStore, so the path already holds a Wi-Fi report before the
    // store takes it. With the rule on, the download finishes only if the store reads that held
    // report.
    m_store.reset();
    m_path = new FakeNetworkPath;
    m_path->send(true);
    m_store = std::make_unique<DownloadStore>(m_path, service(), testDefaults(), testRecords());
    m_store->activate(std::nullopt);

    downloadNow(catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ")));
    QCOMPARE(m_store->message(), finishedText);
}

void tst_DownloadStore::guards_data()
{
    QTest::addColumn<std::optional<bool>>("onlyWiFi");
    QTest::addColumn<QList<bool>>("reports"); // each: uses Wi-Fi
    QTest::addColumn<std::optional<QString>>("cloudID");
    QTest::addColumn<QString>("message");

    const std::optional<QString> valid(QStringLiteral("dQw4w9WgXcQ"));
    const std::optional<bool> on(true);
    const std::optional<bool> off(false);
    const std::optional<bool> unset;

    // With the rule on, only a latest report of Wi-Fi allows the download. No report, wired, or
    // Wi-Fi then wired all refuse; wired then Wi-Fi allows.
    QTest::newRow("Wi-Fi only, nothing reported yet") << on << QList<bool>{} << valid << wifiText;
    QTest::newRow("Wi-Fi only, wired") << on << QList<bool>{false} << valid << wifiText;
    QTest::newRow("Wi-Fi only, Wi-Fi") << on << QList<bool>{true} << valid << finishedText;
    QTest::newRow("Wi-Fi only, Wi-Fi then wired") << on << QList<bool>{true, false} << valid << wifiText;
    QTest::newRow("Wi-Fi only, wired then Wi-Fi") << on << QList<bool>{false, true} << valid << finishedText;
    // Off or unset allows without any report at all.
    QTest::newRow("off, nothing reported") << off << QList<bool>{} << valid << finishedText;
    QTest::newRow("unset, wired") << unset << QList<bool>{false} << valid << finishedText;
    // Both rules are broken here, and the Wi-Fi message wins over the bad ID.
    QTest::newRow("Wi-Fi rule comes first") << on << QList<bool>{false} << std::optional<QString>(QStringLiteral("short"))
                                            << wifiText;
    // The ID rows probe lengths 10, 11 and 12 and the characters slash, space, non-ASCII, _ and -.
    // Only the 11-character IDs of letters, digits, _ and - pass.
    QTest::newRow("no cloudID") << off << QList<bool>{} << std::optional<QString>() << cannotText;
    QTest::newRow("10 characters") << off << QList<bool>{} << std::optional<QString>(QStringLiteral("dQw4w9WgXc"))
                                   << cannotText;
    QTest::newRow("12 characters") << off << QList<bool>{} << std::optional<QString>(QStringLiteral("dQw4w9WgXcQQ"))
                                   << cannotText;
    QTest::newRow("11 characters with a slash")
        << off << QList<bool>{} << std::optional<QString>(QStringLiteral("../../etc/x")) << cannotText;
    QTest::newRow("11 characters with a space")
        << off << QList<bool>{} << std::optional<QString>(QStringLiteral("dQw4w9 gXcQ")) << cannotText;
    QTest::newRow("11 characters, not ASCII")
        << off << QList<bool>{} << std::optional<QString>(QStringLiteral("dQw4w9WgXcñ")) << cannotText;
    QTest::newRow("11 characters of _ and -")
        << off << QList<bool>{} << std::optional<QString>(QStringLiteral("-_-_-_-_-_-")) << finishedText;
}

void tst_DownloadStore::guards()
{
    QFETCH(std::optional<bool>, onlyWiFi);
    QFETCH(QList<bool>, reports);
    QFETCH(std::optional<QString>, cloudID);
    QFETCH(QString, message);

    // Set only when the row has a value, so unset keeps the key that init removed.
    if (onlyWiFi)
        testDefaults().setBool(QStringLiteral("downloadOnlyWiFi"), *onlyWiFi);
    // Reports go out in order before activate, and the last one is the current state.
    for (const bool wifi : reports)
        m_path->send(wifi);
    m_store->activate(std::nullopt);
    // The spy is made after activate, so it counts only what the download emits.
    QSignalSpy downloading(m_store.get(), &DownloadStore::downloadingChanged);

    const Track track = catalogSong(QStringLiteral("Canción"), cloudID);
    QCoro::waitFor(m_store->download(track));

    QCOMPARE(m_store->message(), message);
    QVERIFY(m_store->downloading().isEmpty());
    // Success means one run, one entry, and the file in guest's folder. A refusal runs nothing,
    // never marks the ID as downloading, writes no record and makes no folder.
    if (message == finishedText) {
        QCOMPARE(m_fake.runCount(), 1);
        QCOMPARE(m_store->tracks().size(), 1);
        QVERIFY(QFileInfo::exists(fileOf(QStringLiteral("guest"), *cloudID)));
    } else {
        QCOMPARE(m_fake.runCount(), 0);
        QCOMPARE(downloading.count(), 0);
        QVERIFY(m_store->tracks().isEmpty());
        QVERIFY(!testRecords().contains(guestKey));
        QVERIFY(!QFileInfo::exists(dataFolder()));
    }
}

void tst_DownloadStore::downloadKeepsTheFile()
{
    // yt-dlp names the file webm while its content "audio" is no recognised container, so the file
    // keeps the webm name.
    setExtension("webm");
    m_store->activate(std::nullopt);
    QStringList events;
    connect(m_store.get(), &DownloadStore::downloadingChanged, this,
            [&] { events << QStringLiteral("downloading:") + m_store->downloading().join(QLatin1Char(',')); });
    connect(m_store.get(), &DownloadStore::tracksChanged, this,
            [&] { events << QStringLiteral("tracks:") + titles(m_store->tracks()).join(QLatin1Char(',')); });
    connect(m_store.get(), &DownloadStore::messageChanged, this,
            [&] { events << QStringLiteral("message:") + m_store->message(); });

    Track song = catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ"));
    // Marked preview so the test can check that the stored entry drops the flag.
    song.isPreview = true;
    QCoro::Task<void> task = m_store->download(song);
    // The coroutine runs up to its first wait before returning, so the ID is already marked as
    // downloading.
    QCOMPARE(m_store->downloading(), QStringList{QStringLiteral("dQw4w9WgXcQ")});
    QCoro::waitFor(std::move(task));

    // Order: the ID shows as downloading, the list gains the entry, the message changes, and only
    // then does the ID leave downloading.
    QCOMPARE(events, (QStringList{QStringLiteral("downloading:dQw4w9WgXcQ"), QStringLiteral("tracks:Canción"),
                                  QStringLiteral("message:") + finishedText, QStringLiteral("downloading:")}));

    const QString folder = ownerFolder(QStringLiteral("guest"));
    const QStringList arguments = m_fake.arguments(0);
    const qsizetype output = arguments.indexOf(QStringLiteral("-o"));
    QVERIFY(output >= 0);
    // The -o template sits in guest's folder and keeps yt-dlp's %(ext)s placeholder. The last
    // argument is the watch URL built from the service's base.
    QCOMPARE(arguments.value(output + 1), folder + QStringLiteral("/dQw4w9WgXcQ.%(ext)s"));
    QCOMPARE(arguments.last(), QStringLiteral("https://catalog.invalid/watch?v=dQw4w9WgXcQ"));

    QCOMPARE(m_store->tracks().size(), 1);
    const Track entry = m_store->tracks().first();
    // The entry gets a new id of its own. Title, artist, album and artwork are copied, isPreview
    // becomes false, and the URL points at the local file.
    QVERIFY(!entry.id.isNull());
    QVERIFY(entry.id != song.id);
    QCOMPARE(entry.url, QUrl::fromLocalFile(folder + QStringLiteral("/dQw4w9WgXcQ.webm")));
    QVERIFY(QFileInfo(entry.url.toLocalFile()).isFile());
    QCOMPARE(entry.title, song.title);
    QCOMPARE(entry.artist, song.artist);
    QCOMPARE(entry.album, song.album);
    QCOMPARE(entry.artworkURL, song.artworkURL);
    QCOMPARE(entry.isPreview, false);
    QCOMPARE(entry.cloudID, std::optional<QString>(QStringLiteral("dQw4w9WgXcQ")));
    QVERIFY(m_store->isDownloaded(song));
    // Saving happens within the download: the record already equals the list.
    QCOMPARE(saved(guestKey), std::optional(m_store->tracks()));

    // A new process finds the song again.
    makeStore();
    // A new store over the same records reads back an entry equal in every field.
    m_store->activate(std::nullopt);
    QCOMPARE(m_store->tracks(), QList<Track>{entry});
}

void tst_DownloadStore::namedByItsContainer_data()
{
    QTest::addColumn<QByteArray>("extension"); // the one yt-dlp chose
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named");

    // Byte strings shaped as the row names say, padded with zeros. The store must tell them apart
    // from their contents alone.
    const QByteArray mp4 = QByteArray("\0\0\0\x1c" "ftypdash\0\0\0\0iso6mp41", 24) + QByteArray(40, '\0');
    const QByteArray webm = QByteArray("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\xf7\x81\x01webm") + QByteArray(40, '\0');
    QByteArray ogg("OggS\0\x02\0\0\0\0\0\0\0\0\x11\x22\x33\x44\0\0\0\0\x55\x66\x77\x88\x01\x13", 28);
    const QByteArray opus = ogg + "OpusHead\x01\x02" + QByteArray(20, '\0');
    const QByteArray vorbis = ogg + "\x01vorbis" + QByteArray(20, '\0');

    // The extension yt-dlp reports against the actual content. named is the extension the final
    // file must carry, whatever yt-dlp called it.
    QTest::newRow("unknown, MP4 inside") << QByteArray("unknown_video") << mp4 << "m4a";
    QTest::newRow("unknown, WebM inside") << QByteArray("unknown_video") << webm << "webm";
    QTest::newRow("unknown, Opus in Ogg inside") << QByteArray("unknown_video") << opus << "opus";
    QTest::newRow("unknown, Vorbis in Ogg inside") << QByteArray("unknown_video") << vorbis << "ogg";
    QTest::newRow("named wrongly") << QByteArray("webm") << mp4 << "m4a";
    QTest::newRow("named rightly") << QByteArray("m4a") << mp4 << "m4a";
    // Nothing better to call it: the file keeps yt-dlp's name.
    QTest::newRow("unknown, not recognised") << QByteArray("unknown_video") << QByteArray("audio") << "unknown_video";
}

void tst_DownloadStore::namedByItsContainer()
{
    QFETCH(QByteArray, extension);
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    setExtension(extension);
    setContent(content);
    m_store->activate(std::nullopt);
    const QString videoID = QStringLiteral("dQw4w9WgXcQ");
    // A file of an earlier download, gone from the list, is replaced.
    QVERIFY(writeFile(fileOf(QStringLiteral("guest"), videoID, named)));

    downloadNow(catalogSong(QStringLiteral("Canción"), videoID));

    const QString file = fileOf(QStringLiteral("guest"), videoID, named);
    // Both the list and the saved record point at the renamed file.
    QCOMPARE(m_store->tracks().value(0).url, QUrl::fromLocalFile(file));
    QCOMPARE(saved(guestKey).value_or(QList<Track>()).value(0).url, QUrl::fromLocalFile(file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Renaming moves the file without altering its bytes.
    QCOMPARE(written.readAll(), content);
    // Only that one file is left of the download.
    QCOMPARE(QDir(ownerFolder(QStringLiteral("guest"))).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

void tst_DownloadStore::failures_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<int>("runs");
    // What the log says after the song's identifier.
    QTest::addColumn<QString>("logged");

    // Exit 1 puts the fake's output line in the log. Exit 0 with no extension prints no path, so
    // the store logs its own text. A blocked folder fails before yt-dlp runs at all, hence 0 runs.
    QTest::newRow("yt-dlp fails") << 1 << QByteArray("m4a") << false << 1
                                  << "failed: \"ERROR: [youtube] dQw4w9WgXcQ: Video unavailable\"";
    QTest::newRow("yt-dlp names no file") << 0 << QByteArray() << false << 1 << "failed: \"No se pudo obtener el audio.\"";
    QTest::newRow("folder cannot be created") << 0 << QByteArray("m4a") << true << 0 << "failed: no downloads folder";
}

void tst_DownloadStore::failures()
{
    QFETCH(int, exitCode);
    QFETCH(QByteArray, extension);
    QFETCH(bool, folderBlocked);
    QFETCH(int, runs);
    QFETCH(QString, logged);

    // The one response prints the error line and exits with the row's code. At 0 the line is
    // printed, but no file path follows it.
    m_fake.setResponses({Response{"ERROR: [youtube] dQw4w9WgXcQ: Video unavailable\n", exitCode}});
    // The user reads the fixed message; the log says why, once.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("download of \"dQw4w9WgXcQ\" ") + logged));
    // ignoreMessage accepts the expected warning once. failOnWarning then fails on any other
    // "download of" warning, so a repeated log of the same failure is caught.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^download of")));
    setExtension(extension);
    if (folderBlocked)
        QVERIFY(writeFile(dataFolder())); // a file where the folder should be
    // Without a blocked folder, an earlier download sits on disk and in the record, to show that a
    // failure leaves both untouched.
    const QString earlier = fileOf(QStringLiteral("guest"), QStringLiteral("aaaaaaaaaaa"));
    if (!folderBlocked) {
        QVERIFY(writeFile(earlier));
        storeRecord(guestKey, {localEntry(QStringLiteral("Anterior"), earlier, QStringLiteral("aaaaaaaaaaa"))});
    }
    m_store->activate(std::nullopt);
    const QList<Track> before = m_store->tracks();
    const std::optional<QByteArray> record = testRecords().read(guestKey);
    QStringList events;
    connect(m_store.get(), &DownloadStore::downloadingChanged, this,
            [&] { events << QStringLiteral("downloading:") + m_store->downloading().join(QLatin1Char(',')); });
    connect(m_store.get(), &DownloadStore::messageChanged, this,
            [&] { events << QStringLiteral("message:") + m_store->message(); });

    const Track song = catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ"));
    QCoro::waitFor(m_store->download(song));

    // A failure emits no list change, and it sets the message before the ID leaves downloading.
    QCOMPARE(events, (QStringList{QStringLiteral("downloading:dQw4w9WgXcQ"), QStringLiteral("message:") + failedText,
                                  QStringLiteral("downloading:")}));
    QCOMPARE(m_fake.runCount(), runs);
    QCOMPARE(m_store->tracks(), before);
    QVERIFY(!m_store->isDownloaded(song));
    QCOMPARE(testRecords().read(guestKey), record);
    if (!folderBlocked)
        QVERIFY(QFileInfo::exists(earlier));
}

void tst_DownloadStore::failedRunKeepsTheEndOfItsOutputInTheLog()
{
    // A run that prints a great deal before its error: the log keeps the end, where the error is.
    const QByteArray output = "START " + QByteArray(5000, 'x') + "\nERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm\n";
    m_fake.setResponses({Response{output, 1}});
    m_store->activate(std::nullopt);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^download of \"dQw4w9WgXcQ\" failed: \"[^S]{1900,2100}ERROR: \\[youtube\\] "
                                           "dQw4w9WgXcQ: Sign in to confirm\"$")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^download of")));

    QCoro::waitFor(m_store->download(catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ"))));

    QCOMPARE(m_store->message(), failedText);
}

void tst_DownloadStore::sameSongTwiceRunsOnce()
{
    // No output, status 0, and a run long enough to be unfinished when the test checks it.
    m_fake.setResponses({Response{{}, 0, {}, stillRunning}});
    m_store->activate(std::nullopt);
    const Track song = catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ"));
    const Track again = catalogSong(QStringLiteral("Otra vez"), QStringLiteral("dQw4w9WgXcQ"));

    QCoro::Task<void> first = m_store->download(song);
    QVERIFY(!first.isReady());
    // The spies are made after the first call, so they count only what the second call does.
    QSignalSpy downloading(m_store.get(), &DownloadStore::downloadingChanged);
    QSignalSpy message(m_store.get(), &DownloadStore::messageChanged);
    QCoro::Task<void> second = m_store->download(again);
    // A second download of an ID already running ends at once, emits nothing and does not list the
    // ID twice.
    QVERIFY(second.isReady());
    QCOMPARE(downloading.count(), 0);
    QCOMPARE(message.count(), 0);
    QCOMPARE(m_store->downloading(), QStringList{QStringLiteral("dQw4w9WgXcQ")});

    QCoro::waitFor(std::move(first));
    QCOMPARE(m_fake.runCount(), 1);
    // The entry keeps the first call's title; the second call left no trace.
    QCOMPARE(titles(m_store->tracks()), QStringList{QStringLiteral("Canción")});

    // Downloaded already: a silent stop that leaves the last message in place.
    message.clear();
    QCoro::waitFor(m_store->download(again));
    QCOMPARE(m_fake.runCount(), 1);
    QCOMPARE(message.count(), 0);
    QCOMPARE(m_store->message(), finishedText);
}

// A view's start returns at once and the store carries the download on by itself; a second start of the
// song while it runs adds nothing.
void tst_DownloadStore::startDownloadRunsWithoutTheCaller()
{
    m_fake.setResponses({Response{{}, 0, {}, stillRunning}});
    m_store->activate(std::nullopt);
    const Track song = catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ"));
    QSignalSpy message(m_store.get(), &DownloadStore::messageChanged);

    // startDownload returns at once. The ID is marked at the start, while the list is still empty.
    m_store->startDownload(song);
    QCOMPARE(m_store->downloading(), QStringList{QStringLiteral("dQw4w9WgXcQ")});
    QVERIFY(m_store->tracks().isEmpty());
    m_store->startDownload(song);
    // Polls the event loop, since no task is held to wait on.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(m_store->downloading().isEmpty(), 10000);
    QCOMPARE(m_fake.runCount(), 1);
    QCOMPARE(titles(m_store->tracks()), QStringList{QStringLiteral("Canción")});
    QVERIFY(QFileInfo(m_store->tracks().first().url.toLocalFile()).isFile());
    // Only the one run changes the message, once.
    QCOMPARE(message.count(), 1);
    QCOMPARE(m_store->message(), finishedText);
}

void tst_DownloadStore::differentSongsRunSideBySide()
{
    m_fake.setResponses({Response{{}, 0, {}, stillRunning}});
    m_store->activate(std::nullopt);
    const Track first = catalogSong(QStringLiteral("Primera"), QStringLiteral("aaaaaaaaaaa"));
    const Track second = catalogSong(QStringLiteral("Segunda"), QStringLiteral("bbbbbbbbbbb"));

    QCoro::Task<void> one = m_store->download(first);
    QCoro::Task<void> two = m_store->download(second);
    // Both are running before either ends, and downloading lists the IDs in start order.
    QCOMPARE(m_store->downloading(), (QStringList{QStringLiteral("aaaaaaaaaaa"), QStringLiteral("bbbbbbbbbbb")}));
    QCoro::waitFor(std::move(one));
    QCoro::waitFor(std::move(two));

    QVERIFY(m_store->downloading().isEmpty());
    QStringList downloaded = titles(m_store->tracks());
    // Sorted, because the test does not fix the order in which the two runs finish.
    downloaded.sort();
    QCOMPARE(downloaded, (QStringList{QStringLiteral("Primera"), QStringLiteral("Segunda")}));
    QVERIFY(QFileInfo::exists(fileOf(QStringLiteral("guest"), QStringLiteral("aaaaaaaaaaa"))));
    QVERIFY(QFileInfo::exists(fileOf(QStringLiteral("guest"), QStringLiteral("bbbbbbbbbbb"))));
    QCOMPARE(saved(guestKey), std::optional(m_store->tracks()));
}

void tst_DownloadStore::downloadAgainAfterRemoval()
{
    m_store->activate(std::nullopt);
    const Track song = catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ"));
    downloadNow(song);
    downloadNow(catalogSong(QStringLiteral("Otra"), QStringLiteral("bbbbbbbbbbb")));
    // The newest download goes to the front of the list, so after two downloads the first song
    // sits at index 1.
    const Track first = m_store->tracks().at(1);
    const QString path = first.url.toLocalFile();

    QSignalSpy message(m_store.get(), &DownloadStore::messageChanged);
    // remove deletes the file and updates the list and record, but leaves the message alone,
    // unlike removeDownload.
    m_store->remove(first);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(titles(m_store->tracks()), QStringList{QStringLiteral("Otra")});
    QCOMPARE(saved(guestKey), std::optional(m_store->tracks()));
    QCOMPARE(message.count(), 0);
    QVERIFY(!m_store->isDownloaded(song));

    // Downloading again reuses the same path with a new entry id at the front, for three runs in
    // all.
    downloadNow(song);
    QCOMPARE(titles(m_store->tracks()), (QStringList{QStringLiteral("Canción"), QStringLiteral("Otra")}));
    QVERIFY(m_store->tracks().first().id != first.id);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(m_fake.runCount(), 3);
}

void tst_DownloadStore::finishAfterOwnerSwitch()
{
    // The user already has an entry for the song, with its own file.
    const QString userFile = fileOf(userText, QStringLiteral("dQw4w9WgXcQ"), QStringLiteral("opus"));
    const QString otherFile = fileOf(userText, QStringLiteral("bbbbbbbbbbb"));
    QVERIFY(writeFile(userFile));
    QVERIFY(writeFile(otherFile));
    storeRecord(userKey, {localEntry(QStringLiteral("Otra"), otherFile, QStringLiteral("bbbbbbbbbbb")),
                          localEntry(QStringLiteral("Vieja"), userFile, QStringLiteral("dQw4w9WgXcQ"))});
    m_fake.setResponses({Response{{}, 0, {}, stillRunning}});
    m_store->activate(std::nullopt);

    QCoro::Task<void> task = m_store->download(catalogSong(QStringLiteral("Nueva"), QStringLiteral("dQw4w9WgXcQ")));
    // The owner switches while the run is still going.
    m_store->activate(user);
    // The visible list switches at once to the user's record, and the running ID stays marked as
    // downloading.
    QCOMPARE(titles(m_store->tracks()), (QStringList{QStringLiteral("Otra"), QStringLiteral("Vieja")}));
    QCOMPARE(m_store->downloading(), QStringList{QStringLiteral("dQw4w9WgXcQ")});
    QCoro::waitFor(std::move(task));

    // The file lands in the folder of the owner who started it; the entry joins the list active at the end
    // and replaces that list's entry for the song.
    QCOMPARE(titles(m_store->tracks()), (QStringList{QStringLiteral("Nueva"), QStringLiteral("Otra")}));
    // The path is in guest's folder, not userText's, with the default m4a rather than the old
    // entry's opus.
    QCOMPARE(m_store->tracks().first().url, QUrl::fromLocalFile(fileOf(QStringLiteral("guest"), QStringLiteral("dQw4w9WgXcQ"))));
    QCOMPARE(saved(userKey), std::optional(m_store->tracks()));
    QVERIFY(!testRecords().contains(guestKey));
    QCOMPARE(m_store->message(), finishedText);
}

void tst_DownloadStore::removeDownload_data()
{
    QTest::addColumn<std::optional<QString>>("cloudID");
    QTest::addColumn<QString>("givenPath"); // the given track's local file; empty: a watch page
    QTest::addColumn<bool>("removed");

    // removeDownload finds the entry by cloud ID, not by URL. A track whose URL is the other
    // song's file still removes the song with its own ID. A URL naming the song's file does
    // nothing when the ID is absent or unknown.
    QTest::newRow("catalog track of the song") << std::optional<QString>(QStringLiteral("dQw4w9WgXcQ")) << QString()
                                               << true;
    QTest::newRow("given url is another downloaded file")
        << std::optional<QString>(QStringLiteral("dQw4w9WgXcQ")) << QStringLiteral("guest/bbbbbbbbbbb.m4a") << true;
    QTest::newRow("song not downloaded") << std::optional<QString>(QStringLiteral("zzzzzzzzzzz"))
                                         << QStringLiteral("guest/dQw4w9WgXcQ.m4a") << false;
    QTest::newRow("no cloudID") << std::optional<QString>() << QStringLiteral("guest/dQw4w9WgXcQ.m4a") << false;
}

void tst_DownloadStore::removeDownload()
{
    QFETCH(std::optional<QString>, cloudID);
    QFETCH(QString, givenPath);
    QFETCH(bool, removed);

    m_store->activate(std::nullopt);
    downloadNow(catalogSong(QStringLiteral("Otra"), QStringLiteral("bbbbbbbbbbb")));
    downloadNow(catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ")));
    const QList<Track> before = m_store->tracks();
    const std::optional<QByteArray> record = testRecords().read(guestKey);
    const QString songFile = fileOf(QStringLiteral("guest"), QStringLiteral("dQw4w9WgXcQ"));
    const QString otherFile = fileOf(QStringLiteral("guest"), QStringLiteral("bbbbbbbbbbb"));

    Track given = catalogSong(QStringLiteral("Canción"), cloudID);
    // Paths are relative to the Downloads root, so "guest/..." lands in guest's folder.
    if (!givenPath.isEmpty())
        given.url = QUrl::fromLocalFile(dataFolder() + QLatin1Char('/') + givenPath);
    QSignalSpy message(m_store.get(), &DownloadStore::messageChanged);
    QSignalSpy tracks(m_store.get(), &DownloadStore::tracksChanged);
    m_store->removeDownload(given);

    // The other song's file is never touched.
    QVERIFY(QFileInfo::exists(otherFile));
    if (removed) {
        QVERIFY(!QFileInfo::exists(songFile));
        QCOMPARE(titles(m_store->tracks()), QStringList{QStringLiteral("Otra")});
        QCOMPARE(saved(guestKey), std::optional(m_store->tracks()));
        // removeDownload, unlike remove, sets a message, exactly once.
        QCOMPARE(m_store->message(), removedText);
        QCOMPARE(message.count(), 1);
    } else {
        QVERIFY(QFileInfo::exists(songFile));
        QCOMPARE(m_store->tracks(), before);
        QCOMPARE(testRecords().read(guestKey), record);
        // Nothing changed: the last download's message stays, and no list signal is emitted.
        QCOMPARE(m_store->message(), finishedText);
        QCOMPARE(message.count(), 0);
        QCOMPARE(tracks.count(), 0);
    }
}

void tst_DownloadStore::removeDeletesOnlyDownloadedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("deleted");

    // Only an existing regular file inside Downloads, under any owner, is deleted. In every case
    // the entry itself leaves the list and record.
    QTest::newRow("file in the owner's folder") << QStringLiteral("own") << true;
    QTest::newRow("file in another owner's folder") << QStringLiteral("other owner") << true;
    QTest::newRow("file outside the downloads folder") << QStringLiteral("outside") << false;
    QTest::newRow("path climbing out with ..") << QStringLiteral("climbing") << false;
    QTest::newRow("link to a file outside") << QStringLiteral("link") << false;
    QTest::newRow("folder inside the downloads folder") << QStringLiteral("folder") << false;
    QTest::newRow("file gone already") << QStringLiteral("gone") << true;
}

void tst_DownloadStore::removeDeletesOnlyDownloadedFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, deleted);

    // Inside the data home but outside Downloads.
    const QString outside = IsolatedEnvironment::current().dataHome() + QStringLiteral("/mine.m4a");
    const QString own = fileOf(QStringLiteral("guest"), QStringLiteral("aaaaaaaaaaa"));
    QVERIFY(writeFile(outside));
    QVERIFY(writeFile(own));
    QString path; // the entry's file
    QString target; // what must be deleted or kept
    if (kind == QLatin1String("own") || kind == QLatin1String("gone")) {
        path = target = own;
    } else if (kind == QLatin1String("other owner")) {
        path = target = fileOf(userText, QStringLiteral("aaaaaaaaaaa"));
        QVERIFY(writeFile(path));
    } else if (kind == QLatin1String("outside")) {
        path = target = outside;
    } else if (kind == QLatin1String("climbing")) {
        // Reaches the outside file through "..", so a check on the raw path alone would accept it.
        path = ownerFolder(QStringLiteral("guest")) + QStringLiteral("/../../../mine.m4a");
        target = outside;
    } else if (kind == QLatin1String("link")) {
        path = target = fileOf(QStringLiteral("guest"), QStringLiteral("bbbbbbbbbbb"));
        // A link inside guest's folder that points outside. The link itself is the target that
        // must remain.
        QVERIFY(QFile::link(outside, path));
    } else if (kind == QLatin1String("folder")) {
        path = target = ownerFolder(QStringLiteral("guest")) + QStringLiteral("/ccccccccccc.m4a");
        // A folder with a file-like name inside Downloads.
        QVERIFY(QDir().mkpath(path));
    }
    const QString kept = fileOf(QStringLiteral("guest"), QStringLiteral("zzzzzzzzzzz"));
    QVERIFY(writeFile(kept));
    const Track keep = localEntry(QStringLiteral("Se queda"), kept, QStringLiteral("zzzzzzzzzzz"));
    const Track entry = localEntry(QStringLiteral("Se va"), path, QStringLiteral("aaaaaaaaaaa"));
    storeRecord(guestKey, {entry, keep});
    m_store->activate(std::nullopt);
    QCOMPARE(m_store->tracks(), (QList<Track>{entry, keep}));
    // Deleted after activate, so the entry is loaded but its file is gone when remove runs; that
    // counts as deleted.
    if (kind == QLatin1String("gone"))
        QVERIFY(QFile::remove(own));

    m_store->remove(entry);

    QCOMPARE(QFileInfo::exists(target), !deleted);
    // The outside file survives in every row, including the climbing and link rows.
    QVERIFY(QFileInfo::exists(outside));
    QCOMPARE(m_store->tracks(), QList<Track>{keep});
    QCOMPARE(saved(guestKey), std::optional(QList<Track>{keep}));
    QVERIFY(QFileInfo::exists(kept));
    // remove sets no message.
    QCOMPARE(m_store->message(), QString());
}

void tst_DownloadStore::ownersAreSeparate()
{
    m_store->activate(std::nullopt);
    downloadNow(catalogSong(QStringLiteral("Del invitado"), QStringLiteral("aaaaaaaaaaa")));
    const QList<Track> guestTracks = m_store->tracks();

    m_store->activate(user);
    // A user with no record starts empty.
    QVERIFY(m_store->tracks().isEmpty());
    downloadNow(catalogSong(QStringLiteral("Del usuario"), QStringLiteral("bbbbbbbbbbb")));
    QCOMPARE(m_store->tracks().first().url, QUrl::fromLocalFile(fileOf(userText, QStringLiteral("bbbbbbbbbbb"))));
    QCOMPARE(saved(userKey), std::optional(m_store->tracks()));
    // The guest's record is left as it was.
    QCOMPARE(saved(guestKey), std::optional(guestTracks));
    // The guest's download is not the user's.
    QVERIFY(!m_store->isDownloaded(catalogSong(QStringLiteral("Del invitado"), QStringLiteral("aaaaaaaaaaa"))));

    m_store->activate(std::nullopt);
    QCOMPARE(m_store->tracks(), guestTracks);
    // The user's song was never written into guest's folder.
    QVERIFY(!QFileInfo::exists(fileOf(QStringLiteral("guest"), QStringLiteral("bbbbbbbbbbb"))));

    // A new process signed in as the user sees the user's list.
    makeStore();
    m_store->activate(user);
    // A new store activated as the user reads the user's record.
    QCOMPARE(titles(m_store->tracks()), QStringList{QStringLiteral("Del usuario")});
}

void tst_DownloadStore::restoreKeepsOnlyExistingFiles()
{
    // Two entries have files, one is missing, and one is a catalog track with a web URL.
    const QList<Track> stored = {
        localEntry(QStringLiteral("Uno"), fileOf(QStringLiteral("guest"), QStringLiteral("aaaaaaaaaaa")), QStringLiteral("aaaaaaaaaaa")),
        localEntry(QStringLiteral("Dos"), fileOf(QStringLiteral("guest"), QStringLiteral("bbbbbbbbbbb")), QStringLiteral("bbbbbbbbbbb")),
        // Stored under the name yt-dlp gave before downloads were named by their container.
        localEntry(QStringLiteral("Tres"), fileOf(QStringLiteral("guest"), QStringLiteral("ccccccccccc"), QStringLiteral("unknown_video")),
                   QStringLiteral("ccccccccccc")),
        catalogSong(QStringLiteral("Página"), QStringLiteral("ddddddddddd")),
    };
    QVERIFY(writeFile(stored.at(0).url.toLocalFile()));
    QVERIFY(writeFile(stored.at(2).url.toLocalFile()));
    storeRecord(guestKey, stored);
    const std::optional<QByteArray> record = testRecords().read(guestKey);

    m_store->activate(std::nullopt);
    // Only entries whose local file exists are kept, in stored order.
    QCOMPARE(m_store->tracks(), (QList<Track>{stored.at(0), stored.at(2)}));
    // Dropping entries while restoring does not rewrite the record.
    QCOMPARE(testRecords().read(guestKey), record);
    // An entry dropped for its missing file does not count as downloaded.
    QVERIFY(!m_store->isDownloaded(stored.at(1)));

    m_store->remove(stored.at(2));
    // The next save writes the kept list alone, so the dropped entries leave the record only now.
    QCOMPARE(saved(guestKey), std::optional(QList<Track>{stored.at(0)}));
    QVERIFY(!QFileInfo::exists(stored.at(2).url.toLocalFile()));
}

void tst_DownloadStore::unreadableRecordKeptAside_data()
{
    QTest::addColumn<QByteArray>("stored");

    // Rows: bytes that do not parse, an object instead of an array, and an entry without a title.
    QTest::newRow("not JSON") << QByteArray("[{\"id\":");
    QTest::newRow("an object") << QByteArray("{\"tracks\":[]}");
    QTest::newRow("a track without a title")
        << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","url":"file:///x.m4a","artist":"A",)"
                      R"("album":"B","isPreview":false}])");
}

void tst_DownloadStore::unreadableRecordKeptAside()
{
    QFETCH(QByteArray, stored);

    QVERIFY(testRecords().write(guestKey, stored));
    m_store->activate(std::nullopt);
    // An unreadable record reads as empty, without a message.
    QVERIFY(m_store->tracks().isEmpty());
    QCOMPARE(m_store->message(), QString());
    QCOMPARE(testRecords().read(guestKey), std::optional(stored)); // reading writes nothing
    // Nothing is put aside just by reading.
    QVERIFY(testRecords().asideCopies(guestKey).isEmpty());

    // The first save over an unreadable record puts its bytes aside before writing.
    downloadNow(catalogSong(QStringLiteral("Canción"), QStringLiteral("aaaaaaaaaaa")));
    QCOMPARE(saved(guestKey), std::optional(m_store->tracks()));
    QCOMPARE(testRecords().asideCopies(guestKey), QList<QByteArray>{stored});

    // A later unreadable record goes aside too at the next save; the first aside copy stays.
    QVERIFY(testRecords().write(guestKey, "garbage"));
    // Switching away and back makes the store read the guest record again.
    m_store->activate(user);
    m_store->activate(std::nullopt);
    QVERIFY(m_store->tracks().isEmpty());
    downloadNow(catalogSong(QStringLiteral("Otra"), QStringLiteral("bbbbbbbbbbb")));
    QCOMPARE(titles(*saved(guestKey)), QStringList{QStringLiteral("Otra")});
    // Aside copies build up in order; the earlier one is kept.
    QCOMPARE(testRecords().asideCopies(guestKey), (QList<QByteArray>{stored, "garbage"}));
}

void tst_DownloadStore::storeGoneBeforeTheDownloadEnds()
{
    // The run outlives the store.
    m_fake.setResponses({Response{{}, 0, {}, stillRunning}});
    m_store->activate(std::nullopt);
    QCoro::Task<void> task = m_store->download(catalogSong(QStringLiteral("Canción"), QStringLiteral("dQw4w9WgXcQ")));
    QVERIFY(!task.isReady());
    // The store is destroyed while its run is unfinished.
    m_store.reset();

    // The task still ends, the run counts once, and nothing is saved for guest.
    QCoro::waitFor(std::move(task));
    QCOMPARE(m_fake.runCount(), 1);
    QVERIFY(!testRecords().contains(guestKey));
}

ZZ_TEST_MAIN(tst_DownloadStore)
#include "tst_DownloadStore.moc"
