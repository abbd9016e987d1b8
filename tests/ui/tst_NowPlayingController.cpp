#include "ui/viewmodels/NowPlayingController.h"

#include "platform/SettingKeys.h"
#include "account/BackendClient.h"
#include "account/CloudSyncStore.h"
#include "account/FennSession.h"
#include "catalog/CatalogService.h"
#include "library/DownloadStore.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/NetworkPath.h"
#include "platform/ServiceConfig.h"
#include "playback/AudioStreamCache.h"
#include "playback/YTDLPEngine.h"
#include "playback/YTDLPService.h"
#include "session/FavoriteToggle.h"

#include "AccountHarness.h"
#include "BackendHarness.h"
#include "FakeBackend.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "ManualClock.h"
#include "TestRecords.h"
#include "Settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Used in the data rows to check that NaN never reaches the output: time() gives "0:00" and the
// progress gives 0.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A catalog song (played on the web backend, its stream never resolving) or, without an identifier, a song
// from its own address (played on the platform backend).
Track song(const QString &title, std::optional<QString> cloudID)
{
    // Each call makes a new uuid, so two songs with the same title are still different entries;
    // the queue tests depend on this.
    return {.id = QUuid::createUuid(),
            .url = QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)),
            .title = title,
            .artist = QStringLiteral("Artista ") + title,
            .album = QStringLiteral("Álbum"),
            .cloudID = std::move(cloudID)};
}

// start() is empty, so starting this path does nothing.
class OfflinePath : public NetworkPath
{
public:
    void start() override {}
};

// A yt-dlp that fails every run: a download stays under way until the event loop has seen it end.
QString failingYtDlp(const QTemporaryDir &folder)
{
    // The script sits in the test's temporary folder, so it is removed with the folder when Stores
    // is destroyed.
    const QString path = folder.filePath(QStringLiteral("yt-dlp"));
    QFile file(path);
    // An empty path means the script could not be written; the Stores constructor checks for this
    // with QVERIFY.
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexit 1\n") < 0)
        return {};
    file.close();
    // The owner needs the execute bit, or the engine could not run the script at all.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The stores the screens read, each real over local stand-ins: the player on scripted backends; the
// guest's downloads over records on disk, each download failing; the favourites of a backend on 127.0.0.1.
struct Stores
{
    // Deletes the guest's files and record before activating, so each test begins with no
    // downloads left by an earlier one.
    Stores()
    {
        QVERIFY(!packaged.isEmpty());
        QDir(DownloadStore::downloadsRoot()).removeRecursively();
        testRecords().remove(DownloadStore::recordPrefix + QStringLiteral("guest"));
        downloads.activate(std::nullopt);
    }
    // The destructor body runs before any member is destroyed, so the engine and the download
    // store are still alive while it waits.
    ~Stores()
    {
        // A download's failure comes back through the engine: it must not outlive it.
        if (!settle([this] { return downloads.downloading().isEmpty(); }, 5000))
            qWarning("A download was still under way when its engine went");
    }

    MusicPlayer &player() { return *harness.player; }

    // Plays the song within `queue` and waits until its backend has started it.
    bool play(const Track &track, const QList<Track> &queue = {})
    {
        // Uses the same rule as song(): a song with a cloudID goes to the web backend and is
        // started by its id, any other song goes to the platform backend and is started by its
        // URL.
        ScriptedBackend &backend = track.cloudID ? *harness.web : *harness.platform;
        const QString start = QStringLiteral("start ") + (track.cloudID ? *track.cloudID : track.url.toString());
        // Counting earlier matching calls lets the same song be played twice and the second start
        // still be seen, as artistLine does.
        const qsizetype before = backend.calls.count(start);
        // With no queue given, the song plays in a queue of its own.
        player().play(track, queue.isEmpty() ? QList<Track>{track} : queue);
        return settle([&] { return backend.calls.count(start) > before; }, 5000);
    }

    // The guest's downloads as the store finds them on disk: each entry a file of its own.
    void keepDownloaded(const QList<Track> &songs)
    {
        QList<Track> entries;
        // Each entry is a copy, so the caller's tracks keep their ids; the cloudID is kept, so a
        // downloaded entry still matches the caller's song by cloudID.
        for (Track entry : songs) {
            entry.id = QUuid::createUuid();
            const QString path = DownloadStore::downloadsRoot() + QStringLiteral("/guest/") + entry.title + ".m4a";
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            // Writes the five bytes of "audio", so every entry has a real file behind it.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("audio") == 5);
            entry.url = QUrl::fromLocalFile(path);
            entries.append(entry);
        }
        // Writes the list as compact JSON under the guest's record key; activating again makes the
        // store read it, and the size check confirms that every entry was loaded.
        QVERIFY(testRecords().write(DownloadStore::recordPrefix + QStringLiteral("guest"),
                                    QJsonDocument(Track::listToJson(entries)).toJson(QJsonDocument::Compact)));
        downloads.activate(std::nullopt);
        QCOMPARE(downloads.tracks().size(), entries.size());
    }

    void setFavorite(bool favorite, const Track &track)
    {
        // A session with fixed tokens and a new user id for each call; nothing checks whether it
        // matches an account.
        const FennSession session{QStringLiteral("access"), QStringLiteral("refresh"), QUuid::createUuid(),
                                  QStringLiteral("ana@example.com")};
        // waitFor blocks until the change has finished, so the check that follows sees its result.
        // The track must have a cloudID, because it is dereferenced.
        QCoro::waitFor(cloud.setFavorite(favorite, track, session));
        QCOMPARE(cloud.favoriteIDs().contains(*track.cloudID), favorite);
    }

    // Gives the model the player, the downloads and the cloud store only; the favourite toggle
    // comes from Favorites.
    void attach(NowPlayingController &model)
    {
        model.setPlayer(&player());
        model.setDownloads(&downloads);
        model.setCloud(&cloud);
    }

    // Members are built in the order they are declared: packaged needs engineDir, engine reads
    // packaged, downloads needs engine and cache, config needs backend, and cloud needs http and
    // config. Reordering them would use members that are not built yet.
    BackendHarness harness;
    QTemporaryDir engineDir;
    QString packaged = failingYtDlp(engineDir);
    // Its clock stands at the last update attempt: no self-update ever starts.
    YTDLPEngine engine{{engineDir.filePath(QStringLiteral("Engine")), [this] { return QStringList{packaged}; },
                        [] { return testDefaults().doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, 0); }},
                       testDefaults()};
    AudioStreamCache cache;
    // The .invalid domain never resolves, so no catalog request from this service can reach a
    // host.
    DownloadStore downloads{new OfflinePath, YTDLPService(engine, cache, testDefaults(), QStringLiteral("https://catalog.invalid")),
                            testDefaults(), testRecords()};
    FakeBackend backend;
    Http http;
    ServiceConfig config = backend.config();
    CloudSyncStore cloud{BackendClient(http, config.backendURL, config.backendKey), CatalogService(http, config)};
};

// The heart's way to the account's favourites on a fake backend, as a guest or signed in.
struct Favorites
{
    // Without signedIn the account stays a guest, and taps never get as far as the backend.
    explicit Favorites(bool signedIn)
    {
        if (signedIn) {
            QVERIFY(accounts.signIn(*account, AccountHarness::firstUser, QStringLiteral("acc-1"), QStringLiteral("ref-1"),
                                    QStringLiteral("ana@example.mx")));
        }
    }

    // When this is called after Stores::attach, as in the favourite tests, its cloud store is the
    // last one the model receives.
    void attach(NowPlayingController &model)
    {
        model.setCloud(&cloud);
        model.setFavoriteToggle(&toggle);
    }

    // Taps the model's heart and waits for the change's answer.
    void tap(NowPlayingController &model)
    {
        // The request count is taken first; a tap by a signed-in account must add exactly one
        // upsert, while a guest's tap is only waited on until the toggle has nothing pending.
        const int before = accounts.backend.count(FakeBackend::favoritesUpsert);
        model.toggleFavorite();
        if (account->session())
            SETTLE_COMPARE(accounts.backend.count(FakeBackend::favoritesUpsert), before + 1);
        SETTLE_VERIFY(toggle.pendingIDList().isEmpty());
    }

    // Declaration order again matters: the account store comes from the harness, and the toggle
    // holds both the account and the cloud store.
    AccountHarness accounts;
    std::unique_ptr<AccountStore> account = accounts.makeStore();
    CloudSyncStore cloud{accounts.client(), CatalogService(accounts.http, accounts.backend.config())};
    FavoriteToggle toggle{*account, cloud};
};

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name.
class tst_NowPlayingController : public QObject
{
    Q_OBJECT

private slots:
    void time_data();
    void time();
    void progress_data();
    void progress();
    void isFavoriteTrack_data();
    void isFavoriteTrack();
    void withoutStores();
    void trackFlags_data();
    void trackFlags();
    void artistLine_data();
    void artistLine();
    void timeValues_data();
    void timeValues();
    void positionReportsNeverSeek();
    void repeatCycles();
    void transport();
    void downloadTap_data();
    void downloadTap();
    void sleepTimerChoices();
    void sleepAlertButtons();
    void playQueueEntry();
    void favoriteNotice_data();
    void favoriteNotice();
    void changeThatWentThroughTakesTheNoticeAway();
};

void tst_NowPlayingController::time_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    // Whole seconds are shown as minutes and two-digit seconds; 59.9 is truncated to 59 and so
    // gives "0:59".
    QTest::newRow("zero") << 0.0 << "0:00";
    QTest::newRow("just under a minute") << 59.9 << "0:59";
    QTest::newRow("one minute") << 60.0 << "1:00";
    // 3725 = 62 × 60 + 5; minutes never turn into hours.
    QTest::newRow("over an hour stays minutes") << 3725.0 << "62:05";
    // 599.99 truncates to 599 = 9 × 60 + 59.
    QTest::newRow("fraction truncated") << 599.99 << "9:59";
    // NaN, both infinities and any negative value all give "0:00".
    QTest::newRow("not a number") << notANumber << "0:00";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << "0:00";
    QTest::newRow("negative") << -5.0 << "0:00";
    QTest::newRow("small negative") << -0.5 << "0:00";
    // Clamped to the largest int of seconds: 2147483647 = 35791394 × 60 + 7.
    QTest::newRow("huge") << 1e20 << "35791394:07";
}

void tst_NowPlayingController::time()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(NowPlayingController::time(seconds), text);
}

// Position divided by duration, clamped to [0, 1]; a duration of zero, below zero or NaN gives 0.
void tst_NowPlayingController::progress_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("progress");

    QTest::newRow("start") << 0.0 << 180.0 << 0.0;
    QTest::newRow("90 of 180") << 90.0 << 180.0 << 0.5;
    // 200 / 180 goes past 1 and is clamped to 1.0, the same as just past the end.
    QTest::newRow("200 of 180") << 200.0 << 180.0 << 1.0;
    QTest::newRow("just past the end") << 180.5 << 180.0 << 1.0;
    QTest::newRow("-3 of 180") << -3.0 << 180.0 << 0.0;
    QTest::newRow("duration 0") << 50.0 << 0.0 << 0.0;
    QTest::newRow("both 0") << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative duration") << 50.0 << -10.0 << 0.0;
    QTest::newRow("negative over negative") << -50.0 << -100.0 << 0.0;
    QTest::newRow("duration NaN") << 50.0 << notANumber << 0.0;
    QTest::newRow("position NaN") << notANumber << 180.0 << 0.0;
    // An infinite position over a finite duration is clamped to 1.0, not turned into NaN.
    QTest::newRow("infinite position") << std::numeric_limits<double>::infinity() << 180.0 << 1.0;
}

// The one progress both players draw: the mini player's ring and the full player's play button ring.
void tst_NowPlayingController::progress()
{
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(double, progress);
    // The static helper first, then the same row through a live model.
    QCOMPARE(NowPlayingController::progressOf(position, duration), progress);

    // The same through the player's own reports.
    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    // The cloudID sends the song to the web backend, whose report() then gives the position and
    // duration.
    QVERIFY(stores.play(song(QStringLiteral("A"), QStringLiteral("abcdefghijk"))));
    stores.harness.web->report(position, duration, true);
    QCOMPARE(model.progress(), progress);
    // Whatever the row, the model's value stays inside the ring's range.
    QVERIFY(model.progress() >= 0 && model.progress() <= 1);
}

void tst_NowPlayingController::isFavoriteTrack_data()
{
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<QString>("cloudID"); // empty: none
    QTest::addColumn<bool>("favorite");

    QTest::newRow("favourite") << true << "favorita001" << true;
    QTest::newRow("not among them") << true << "otracancion" << false;
    // A song with no cloudID, even though the set holds the empty string.
    QTest::newRow("local file") << true << "" << false;
    QTest::newRow("no track") << false << "" << false;
}

void tst_NowPlayingController::isFavoriteTrack()
{
    QFETCH(bool, hasTrack);
    QFETCH(QString, cloudID);
    QFETCH(bool, favorite);

    // No track is std::nullopt; a track without a cloudID is left with its optional empty.
    std::optional<Track> track;
    if (hasTrack) {
        track = Track();
        track->title = QStringLiteral("Canción");
        if (!cloudID.isEmpty())
            track->cloudID = cloudID;
    }
    // The empty identifier is among them too: a local file still never counts.
    const QSet<QString> favourites{QStringLiteral("favorita001"), QString()};
    QCOMPARE(NowPlayingController::isFavoriteTrack(track, favourites), favorite);
}

// Before its screen hands it the stores it shows nothing playing, and every button does nothing.
void tst_NowPlayingController::withoutStores()
{
    // A model that was never given a player, download store or cloud store.
    NowPlayingController model;
    QVERIFY(!model.hasTrack());
    QCOMPARE(model.title(), QStringLiteral("Nada en reproducción"));
    QCOMPARE(model.progress(), 0.0);
    // With no duration known, the seek bar's end is 1.0, so the slider never gets a zero range.
    QCOMPARE(model.sliderMaximum(), 1.0);
    // Every button below is pressed on a model with no stores, and none of them may announce a
    // change to the track state.
    QSignalSpy changed(&model, &NowPlayingController::trackStateChanged);
    model.togglePlayback();
    model.next();
    model.previous();
    model.toggleShuffle();
    model.cycleRepeat();
    model.seekByUser(10);
    model.toggleFavorite();
    model.downloadTapped();
    model.chooseSleepAlertButton(0);
    model.playQueueEntry(QUuid::createUuid());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.repeatActive());
}

// The first five columns arrange the stores; the last five are what the model must show.
void tst_NowPlayingController::trackFlags_data()
{
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<bool>("hasCloudID");
    QTest::addColumn<bool>("inDownloads");
    QTest::addColumn<bool>("inDownloading");
    QTest::addColumn<bool>("inFavorites");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("downloadSymbol");
    QTest::addColumn<QString>("downloadName");

    const QString arrow = QStringLiteral("arrow.down.to.line");
    const QString check = QStringLiteral("checkmark.circle.fill");
    // With no track, being in the stores changes nothing: all three flags stay false.
    QTest::newRow("no track") << false << false << true << true << true << false << false << false << arrow
                              << "Descargar canción";
    // Downloads and favourites hold entries without a cloudID too: they must not match a song without one.
    QTest::newRow("no cloudID") << true << false << true << true << true << false << false << false << arrow
                                << "Descargar canción";
    QTest::newRow("plain") << true << true << false << false << false << false << false << false << arrow
                           << "Descargar canción";
    // Only a finished download shows the check mark and offers removal.
    QTest::newRow("downloaded") << true << true << true << false << false << true << false << false << check
                                << "Eliminar descarga";
    // A download under way keeps the arrow but is named as downloading.
    QTest::newRow("downloading") << true << true << false << true << false << false << true << false << arrow
                                 << "Descargando canción";
    QTest::newRow("favourite") << true << true << false << false << true << false << false << true << arrow
                               << "Descargar canción";
    // Favourite and download flags are independent: both can be true at once.
    QTest::newRow("favourite and downloading") << true << true << false << true << true << false << true << true
                                               << arrow << "Descargando canción";
}

void tst_NowPlayingController::trackFlags()
{
    QFETCH(bool, hasTrack);
    QFETCH(bool, hasCloudID);
    QFETCH(bool, inDownloads);
    QFETCH(bool, inDownloading);
    QFETCH(bool, inFavorites);

    Stores stores;
    const Track current = song(QStringLiteral("Actual"), hasCloudID ? std::optional<QString>(QStringLiteral("abcdefghijk"))
                                                                   : std::nullopt);
    // Other songs are always there, so that only the current song's id can make a flag true.
    const Track other = song(QStringLiteral("Otra"), QStringLiteral("zzzzzzzzzzz"));
    // The entry without a cloudID is what the "no cloudID" row is checked against.
    QList<Track> downloaded{other, song(QStringLiteral("Local"), std::nullopt)};
    if (inDownloads)
        downloaded.append(current);
    stores.keepDownloaded(downloaded);
    // An unrelated favourite is always present, so the set of favourites is never empty.
    stores.setFavorite(true, song(QStringLiteral("Favorita"), QStringLiteral("xxxxxxxxxxx")));
    if (inFavorites && current.cloudID)
        stores.setFavorite(true, current);
    // Started last: a download stays under way only until the event loop runs again.
    stores.downloads.startDownload(song(QStringLiteral("Bajando"), QStringLiteral("yyyyyyyyyyy")));
    if (inDownloading && current.cloudID)
        stores.downloads.startDownload(current);
    // Plays without waiting for the backend; the flags depend only on which song is current.
    if (hasTrack)
        stores.player().play(current, {current});

    // The model is attached after the stores are set up, so its very first values must already
    // reflect what they hold.
    NowPlayingController model;
    stores.attach(model);
    QTEST(model.isDownloaded(), "downloaded");
    QTEST(model.isDownloading(), "downloading");
    QTEST(model.isFavorite(), "favorite");
    QTEST(model.downloadSymbol(), "downloadSymbol");
    QTEST(model.downloadAccessibleName(), "downloadName");
    // Only a current song with a cloudID can be made a favourite.
    QCOMPARE(model.canFavorite(), hasTrack && hasCloudID);
    QCOMPARE(model.favoriteSymbol(), model.isFavorite() ? QStringLiteral("heart.fill") : QStringLiteral("heart"));
    QCOMPARE(model.hasTrack(), hasTrack);
    QCOMPARE(model.title(), hasTrack ? QStringLiteral("Actual") : QStringLiteral("Nada en reproducción"));
    QCOMPARE(model.artist(), hasTrack ? QStringLiteral("Artista Actual") : QString());

    // The flags follow the stores: the download ends (here, failed), the favourite is removed again; each
    // change of a flag is announced once.
    if (hasTrack && hasCloudID && (inFavorites || inDownloading)) {
        // The spy starts after the initial values, so only the changes below are counted.
        QSignalSpy changed(&model, &NowPlayingController::trackStateChanged);
        // The failing script ends the download once the event loop runs.
        SETTLE_VERIFY(stores.downloads.downloading().isEmpty());
        QVERIFY(!model.isDownloading());
        if (inFavorites)
            stores.setFavorite(false, current);
        QVERIFY(!model.isFavorite());
        // One signal for each flag that actually changed: one for the download, one for the
        // favourite.
        QCOMPARE(changed.count(), int(inFavorites) + int(inDownloading));
    }
}

void tst_NowPlayingController::artistLine_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("line");

    QTest::newRow("playing") << false << false << QStringLiteral("Artista Actual");
    // A failure shows the player's failure text in place of the artist.
    QTest::newRow("failed") << false << true << MusicPlayer::failureText;
    // stop() keeps the message, but there is no song to speak of.
    QTest::newRow("stopped after a failure") << true << true << QString();
}

void tst_NowPlayingController::artistLine()
{
    QFETCH(bool, stopped);
    QFETCH(bool, failed);

    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    const Track current = song(QStringLiteral("Actual"), QStringLiteral("abcdefghijk"));
    QVERIFY(stores.play(current));
    // The failure comes only after the backend has started the song.
    if (failed)
        stores.harness.web->fail();
    if (stopped)
        stores.player().stop();
    // The player keeps its error text after stop(), as the stopped row expects.
    QCOMPARE(stores.player().playbackErrorText(), failed ? MusicPlayer::failureText : QString());
    QTEST(model.artist(), "line");
    // The line is styled as an error only while there is a song and it has failed.
    QCOMPARE(model.artistIsError(), !stopped && failed);
    // The mini player's line says the same while there is a song.
    if (!stopped)
        QCOMPARE(NowPlayingController::artistLine(current.artist, stores.player().playbackErrorText()), model.artist());
    if (stopped)
        return;

    // The song played again clears the message, and the artist is back.
    QSignalSpy changed(&model, &NowPlayingController::trackStateChanged);
    // play() counts earlier start calls, so starting the same song again is still seen.
    QVERIFY(stores.play(current));
    QCOMPARE(model.artist(), QStringLiteral("Artista Actual"));
    QVERIFY(!model.artistIsError());
    // The artist line changes only if there was a failure to clear; after a normal play, nothing
    // is announced.
    QCOMPARE(changed.count(), failed ? 1 : 0);
}

void tst_NowPlayingController::timeValues_data()
{
    // Inputs are the backend's report; the rest are what the model derives from it.
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("total");

    QTest::newRow("nothing known") << 0.0 << 0.0 << 0.0 << 1.0 << "0:00" << "0:00";
    // 0.25 / 0.5 = 0.5 for the ring, but the seek bar's end stays 1.0 and both labels truncate to
    // "0:00": the maximum never falls below 1.
    QTest::newRow("half a second long") << 0.25 << 0.5 << 0.5 << 1.0 << "0:00" << "0:00";
    QTest::newRow("duration unknown while playing") << 12.0 << 0.0 << 0.0 << 1.0 << "0:12" << "0:00";
    // 30 / 120 = 0.25; the seek bar's end takes the duration itself, 120.
    QTest::newRow("quarter") << 30.0 << 120.0 << 0.25 << 120.0 << "0:30" << "2:00";
    // The ring stays full; the seek bar's end and the labels keep what the player says.
    QTest::newRow("past the end") << 130.0 << 120.0 << 1.0 << 120.0 << "2:10" << "2:00";
    QTest::newRow("duration not a number") << 5.0 << notANumber << 0.0 << 1.0 << "0:05" << "0:00";
}

void tst_NowPlayingController::timeValues()
{
    QFETCH(double, position);
    QFETCH(double, duration);

    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    QVERIFY(stores.play(song(QStringLiteral("A"), QStringLiteral("abcdefghijk"))));
    stores.harness.web->report(position, duration, true);
    QTEST(model.progress(), "progress");
    QTEST(model.sliderMaximum(), "maximum");
    QTEST(model.elapsedText(), "elapsed");
    QTEST(model.durationText(), "total");
    // The position is passed through as reported, even past the end (130) or with an unknown
    // duration.
    QCOMPARE(model.position(), position);
}

void tst_NowPlayingController::positionReportsNeverSeek()
{
    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    QVERIFY(stores.play(song(QStringLiteral("A"), QStringLiteral("abcdefghijk"))));
    ScriptedBackend &web = *stores.harness.web;
    // The first report comes before the spies start, so it is not counted.
    web.report(0, 200, true);
    QSignalSpy timeChanged(&model, &NowPlayingController::timeChanged);
    QSignalSpy trackChanged(&model, &NowPlayingController::trackStateChanged);

    // Eight quarter-second steps reach 2.0 seconds: each step gives one timeChanged and never a
    // track-state change.
    for (int tick = 1; tick <= 8; ++tick)
        web.report(tick * 0.25, 200, true);
    QCOMPARE(timeChanged.count(), 8);
    QCOMPARE(trackChanged.count(), 0);
    // Position reports come from the backend and must never be sent back to it as seeks.
    QVERIFY(web.calls.filter(QStringLiteral("seek")).isEmpty());
    // A refresh with nothing changed announces nothing.
    model.refresh();
    QCOMPARE(timeChanged.count(), 8);

    // User seeks reach the backend unchanged and in order, and the model's position follows the
    // last one at once.
    model.seekByUser(42.5);
    model.seekByUser(43);
    QCOMPARE(web.calls.filter(QStringLiteral("seek")), (QStringList{"seek 42.5", "seek 43"}));
    QCOMPARE(model.position(), 43.0);
}

void tst_NowPlayingController::repeatCycles()
{
    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    // No song is played: repeat cycles without a track.
    QSignalSpy changed(&model, &NowPlayingController::repeatChanged);
    QCOMPARE(model.repeatSymbol(), QStringLiteral("repeat"));
    QVERIFY(!model.repeatActive());

    // Each tuple holds the player's mode, the symbol and whether the button shows as active after
    // one press: 0 → 1 → 2 → 0.
    const QList<std::tuple<int, QString, bool>> steps = {
        {1, QStringLiteral("repeat"), true}, {2, QStringLiteral("repeat.1"), true}, {0, QStringLiteral("repeat"), false}};
    for (const auto &[mode, symbol, active] : steps) {
        model.cycleRepeat();
        QCOMPARE(stores.player().repeatMode(), mode);
        QCOMPARE(model.repeatSymbol(), symbol);
        QCOMPARE(model.repeatActive(), active);
    }
    // One repeatChanged per press, three in all.
    QCOMPARE(changed.count(), 3);
}

// The buttons both players share reach the player.
void tst_NowPlayingController::transport()
{
    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    // Songs without a cloudID, so they play on the platform backend.
    const QList<Track> queue{song(QStringLiteral("A"), std::nullopt), song(QStringLiteral("B"), std::nullopt)};
    QVERIFY(stores.play(queue.first(), queue));
    QVERIFY(stores.player().isPlaying());

    model.togglePlayback();
    QVERIFY(!stores.player().isPlaying());
    model.togglePlayback();
    QVERIFY(stores.player().isPlaying());

    // The title follows the player straight after next and previous.
    model.next();
    QCOMPARE(model.title(), QStringLiteral("B"));
    model.previous();
    QCOMPARE(model.title(), QStringLiteral("A"));

    model.toggleShuffle();
    QVERIFY(stores.player().shuffleEnabled());
    model.toggleShuffle();
    QVERIFY(!stores.player().shuffleEnabled());
}

void tst_NowPlayingController::downloadTap_data()
{
    // The first three columns arrange things before the tap; the rest are checked after it.
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("underWay"); // after the tap
    QTest::addColumn<int>("downloadingChanges");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("message");

    QTest::newRow("no track does nothing") << false << false << false << false << 0 << false << QString();
    // Starting a download announces the downloading list once.
    QTest::newRow("not downloaded starts") << true << false << false << true << 1 << false << QString();
    // The store returns at once for a song already under way.
    QTest::newRow("in progress asks again") << true << false << true << true << 0 << false << QString();
    // Removal happens at once, with the store's removal message.
    QTest::newRow("downloaded removes at once") << true << true << false << false << 0 << false
                                                << DownloadStore::removedMessage;
}

void tst_NowPlayingController::downloadTap()
{
    QFETCH(bool, hasTrack);
    QFETCH(bool, downloaded);
    QFETCH(bool, downloading);

    Stores stores;
    const Track current = song(QStringLiteral("A"), QStringLiteral("abcdefghijk"));
    // The files exist before the song plays, so the store already counts it as downloaded.
    if (downloaded)
        stores.keepDownloaded({current});
    if (hasTrack)
        stores.player().play(current, {current});
    if (downloading)
        stores.downloads.startDownload(current);
    NowPlayingController model;
    stores.attach(model);
    // The spy starts after setup, so only changes caused by the tap are counted.
    QSignalSpy changes(&stores.downloads, &DownloadStore::downloadingChanged);

    model.downloadTapped();
    // Downloads under way are keyed by cloudID.
    QTEST(stores.downloads.downloading().contains(*current.cloudID), "underWay");
    QTEST(int(changes.count()), "downloadingChanges");
    QTEST(stores.downloads.isDownloaded(current), "kept");
    QTEST(stores.downloads.message(), "message");
    QCOMPARE(model.isDownloading(), stores.downloads.downloading().contains(*current.cloudID));
    // No row leaves the song downloaded: the downloaded row has removed it, and the others never
    // had it.
    QVERIFY(!model.isDownloaded());
}

void tst_NowPlayingController::sleepTimerChoices()
{
    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    // Each choice is a map with a label and a number of minutes.
    const QVariantList choices = model.sleepTimerChoices();
    QStringList labels;
    QList<int> minutes;
    for (const QVariant &choice : choices) {
        const QVariantMap map = choice.toMap();
        labels.append(map.value(QStringLiteral("label")).toString());
        minutes.append(map.value(QStringLiteral("minutes")).toInt());
        // Cancelling first makes each start be checked on its own and not carried over from the
        // previous choice.
        model.cancelSleepTimer();
        model.startSleepTimer(map.value(QStringLiteral("minutes")).toInt());
        QVERIFY(stores.player().sleepTimerPending());
    }
    QCOMPARE(labels, (QStringList{"En 5 minutos", "En 10 minutos", "En 15 minutos", "En 30 minutos", "En 45 minutos",
                                  "En 60 minutos"}));
    QCOMPARE(minutes, (QList<int>{5, 10, 15, 30, 45, 60}));
    model.cancelSleepTimer();
    QVERIFY(!stores.player().sleepTimerPending());
}

// The alert's buttons in their order, each doing what its text says: a duration sets the timer, the
// destructive one cancels it, "Cerrar" and a stray index leave it alone.
void tst_NowPlayingController::sleepAlertButtons()
{
    Stores stores; // the sleep timer on a clock the test moves
    NowPlayingController model;
    stores.attach(model);
    // Read through the property system, as the screen would read it.
    const QStringList buttons = model.property("sleepAlertButtons").toStringList();
    QCOMPARE(buttons, (QStringList{"En 5 minutos", "En 10 minutos", "En 15 minutos", "En 30 minutos", "En 45 minutos",
                                   "En 60 minutos", "Cancelar temporizador", "Cerrar"}));
    // The cancel button's index comes from the model, not from its position in the list.
    QCOMPARE(buttons.at(model.property("cancelTimerButton").toInt()), QStringLiteral("Cancelar temporizador"));

    // Index 7 ("Cerrar") sets nothing; 2 sets a timer; 6 cancels it; 5 sets one; -1 and 8 fall
    // outside the list and leave it set; the last 6 cancels again.
    const QList<std::pair<int, bool>> presses = {{7, false}, {2, true},  {6, false}, {5, true},
                                                 {-1, true}, {8, true}, {6, false}};
    for (const auto &[index, pending] : presses) {
        model.chooseSleepAlertButton(index);
        QVERIFY2(stores.player().sleepTimerPending() == pending, qPrintable(QString::number(index)));
    }

    // Each duration button sets its own minutes: an hour has not run out when five minutes have.
    QVERIFY(stores.play(song(QStringLiteral("A"), std::nullopt)));
    // Index 5 is the hour; after 59 minutes playback is still running.
    model.chooseSleepAlertButton(5);
    stores.harness.clock->advance(std::chrono::minutes(59));
    QVERIFY(stores.player().isPlaying());
    // Index 0 replaces the hour with five minutes. Four minutes later, 63 minutes have passed
    // since the hour was set, and playback still runs, so the hour no longer counts.
    model.chooseSleepAlertButton(0);
    stores.harness.clock->advance(std::chrono::minutes(4));
    QVERIFY(stores.player().isPlaying());
    // The fifth minute of the new timer stops playback.
    stores.harness.clock->advance(std::chrono::minutes(1));
    SETTLE_VERIFY(!stores.player().isPlaying());
}

void tst_NowPlayingController::playQueueEntry()
{
    Stores stores;
    NowPlayingController model;
    stores.attach(model);
    const Track a = song(QStringLiteral("A"), std::nullopt);
    const Track b = song(QStringLiteral("B"), std::nullopt);
    const Track c = song(QStringLiteral("C"), std::nullopt);
    const QList<Track> queue{a, b, c};
    QVERIFY(stores.play(a, queue));

    // Jumps to B within the same queue; the queue itself is left as it was.
    model.playQueueEntry(b);
    QCOMPARE(stores.player().track(), std::optional<Track>(b));
    QCOMPARE(stores.player().queue(), queue);
    // An entry no longer in the queue: nothing.
    model.playQueueEntry(QUuid::createUuid());
    QCOMPARE(stores.player().track(), std::optional<Track>(b));
    QCOMPARE(stores.player().queue(), queue);
}

void tst_NowPlayingController::favoriteNotice_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");

    // A guest is asked to sign in; for a signed-in account the backend's refusal gives the failure
    // message.
    QTest::newRow("guest") << false << QStringLiteral("Inicia sesión para sincronizar favoritos.");
    QTest::newRow("refused by the backend") << true << QStringLiteral("No se pudo actualizar Favoritos.");
}

// The cloud store's message shows in the player whose heart was tapped, for a while from each tap.
void tst_NowPlayingController::favoriteNotice()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, message);

    Stores stores;
    Favorites favorites(signedIn);
    // Every upsert is answered with status 500, so each signed-in tap fails.
    favorites.accounts.backend.reply(FakeBackend::favoritesUpsert, FakeReply{500, {}, {}, 0, false});
    const auto clock = std::make_shared<ManualClock>();
    NowPlayingController model(clock);
    NowPlayingController other(clock);
    // Both models share the same clock, stores and favourites; only the model whose heart was
    // tapped may show the notice.
    for (NowPlayingController *each : {&model, &other}) {
        stores.attach(*each);
        favorites.attach(*each);
    }
    // The song has a cloudID, so its heart can be tapped.
    QVERIFY(stores.play(song(QStringLiteral("Nueva"), QStringLiteral("nuevacancio"))));
    TransientNotice *notice = model.favoriteNotice();
    QVERIFY(!notice->shown());
    QSignalSpy shown(notice, &TransientNotice::shownChanged);

    favorites.tap(model);
    QVERIFY(notice->shown());
    QCOMPARE(notice->text(), message);
    QVERIFY(!other.favoriteNotice()->shown());
    // 1 ms before shownFor the notice is still up.
    clock->advance(TransientNotice::shownFor - 1ms);
    QVERIFY(notice->shown());

    // A second tap, refused as the first: the notice stays its whole time from then on.
    favorites.tap(model);
    clock->advance(2ms);
    QVERIFY(notice->shown());
    // After shownFor − 3 ms more, the time since the second tap is shownFor − 1 ms, so it is still
    // shown; the next millisecond makes it exactly shownFor, and it goes.
    clock->advance(TransientNotice::shownFor - 3ms);
    QVERIFY(notice->shown());
    clock->advance(1ms);
    QVERIFY(!notice->shown());
    // Two shownChanged signals in all, one on and one off: the second tap did not announce the
    // notice again.
    QCOMPARE(shown.count(), 2);

    // Once gone, the same message comes back with the next tap.
    favorites.tap(model);
    QVERIFY(notice->shown());
    QCOMPARE(notice->text(), message);
    clock->advance(TransientNotice::shownFor);
    QVERIFY(!notice->shown());
    QVERIFY(!other.favoriteNotice()->shown());
}

// After a failure, a change that goes through leaves nothing to say.
void tst_NowPlayingController::changeThatWentThroughTakesTheNoticeAway()
{
    Stores stores;
    Favorites favorites(true);
    // The first upsert is refused with 500, the second accepted with 201.
    favorites.accounts.backend.replySequence(FakeBackend::favoritesUpsert,
                                             {FakeReply{500, {}, {}, 0, false}, FakeReply{201, {}, {}, 0, false}});
    const auto clock = std::make_shared<ManualClock>();
    NowPlayingController model(clock);
    stores.attach(model);
    favorites.attach(model);
    QVERIFY(stores.play(song(QStringLiteral("Nueva"), QStringLiteral("nuevacancio"))));

    favorites.tap(model);
    QVERIFY(model.favoriteNotice()->shown());
    // The accepted change hides the notice at once, without the clock moving.
    favorites.tap(model);
    QVERIFY(model.isFavorite());
    QVERIFY(!model.favoriteNotice()->shown());
}

// The moc output is included after the macro because this .cpp file declares a Q_OBJECT class.
ZZ_TEST_MAIN(tst_NowPlayingController)
#include "tst_NowPlayingController.moc"
