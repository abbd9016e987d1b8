/*
 * Tests three settings-page controllers on their own, with no QML engine.
 * NotificationSettingsController finds a program on PATH and launches it.
 * PrivacySettingsController enables the screenshot switch only when the capture guard is
 * supported. StorageSettingsController reports the library's song count and clears the artwork
 * cache from disk. init gives each test function and each data row a fresh Defaults file, so
 * settings stored by one case never reach the next. The helpers in the anonymous namespace supply
 * an always-supported capture guard, tracks with local file addresses and a recursive file count.
 */
#include "ui/ArtworkCache.h"
#include "ui/ArtworkService.h"
#include "ui/WindowPrivacyShield.h"
#include "catalog/TrackListModel.h"
#include "platform/CaptureGuard.h"
#include "platform/Defaults.h"
#include "platform/LinuxCaptureGuard.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ui/viewmodels/NotificationSettingsController.h"
#include "ui/viewmodels/PrivacySettingsController.h"
#include "ui/viewmodels/StorageSettingsController.h"

#include "AwaitTask.h"
#include "EnvironmentOverride.h"
#include "FakeHttpServer.h"
#include "TestMain.h"
#include "TestTracks.h"
#include "Settle.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Reports support, and success for every window, without touching any window. This lets
// PrivacySettingsController take its available path, where the LinuxCaptureGuard rows in
// captureSwitch expect it unavailable.
class SupportedGuard : public CaptureGuard
{
public:
    bool supported() const override { return true; }
    bool apply(QWindow *, bool) override { return true; }
};

// Builds a track whose URL is a local file under /musica/ named after the title, so "7" gives
// /musica/7.mp3.
Track localSong(const QString &title)
{
    return testTrack({.url = QUrl::fromLocalFile(QStringLiteral("/musica/") + title + QStringLiteral(".mp3")), .title = title});
}

// Counts regular files at any depth below folder, leaving out directories, so an empty or missing
// folder gives 0.
int filesUnder(const QString &folder)
{
    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    return files;
}

} // namespace

// The notification, privacy and storage pages' own logic, without an engine.
class tst_PreferenceSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void launcherFoundOnThePath();
    void launcherMissing_data();
    void launcherMissing();
    void captureSwitch_data();
    void captureSwitch();
    void localSongCountFollowsTheLibrary();
    void freeingTheArtworkCacheEmptiesTheDiskOnly();

private:
    // Lives as long as the test object and holds every test's defaults file and artwork folders.
    QTemporaryDir m_folder;
    // Replaced in init before every test function and data row.
    std::unique_ptr<Defaults> m_defaults;
};

void tst_PreferenceSettings::init()
{
    // A new random subfolder on each call gives every case a Defaults file that no earlier case
    // wrote to.
    m_defaults = std::make_unique<Defaults>(m_folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces))
                                            + QStringLiteral("/defaults.json"));
}

void tst_PreferenceSettings::launcherFoundOnThePath()
{
    // A stand-in settings program that writes down the arguments it was given.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("arguments.txt"));
    // The script takes the controller's program name so that the PATH lookup finds it.
    QFile script(bin.filePath(NotificationSettingsController::program));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes the argument count, then each argument, each followed by '|', into a .part
    // file and then renames it. The rename makes the record appear complete in one step, so the
    // wait below never reads half a file. One argument "notifications" gives "1|notifications|".
    script.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.toUtf8() + ".part'\nmv '" + record.toUtf8()
                 + ".part' '" + record.toUtf8() + "'\n");
    script.close();
    // Without the owner execute bit the controller treats the program as missing, as
    // launcherMissing shows.
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    // Another folder first, without the program.
    QTemporaryDir empty;
    // The lookup has to skip the first folder, which lacks the program; the system folders come
    // last so /bin/sh, printf and mv still resolve.
    const EnvironmentOverride path("PATH", (empty.path() + u':' + bin.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());

    const NotificationSettingsController launcher;
    QVERIFY(launcher.available());
    QVERIFY(launcher.open());
    // The program runs on its own, so the test waits up to 10000 ms for the record to appear.
    SETTLE_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("1|notifications|"));
}

// The two ways the program counts as absent: no file at all, or a file without execute permission.
void tst_PreferenceSettings::launcherMissing_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("executable");
    QTest::newRow("not on the path") << false << false;
    QTest::newRow("on the path, not executable") << true << false;
}

void tst_PreferenceSettings::launcherMissing()
{
    QFETCH(bool, present);
    QTemporaryDir bin;
    if (present) {
        QFile file(bin.filePath(NotificationSettingsController::program));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // If the script ever ran it would leave a "ran" file, which is checked at the end.
        file.write("#!/bin/sh\ntouch '" + bin.filePath(QStringLiteral("ran")).toUtf8() + "'\n");
        file.close();
        // Read and write for the owner only, with no execute bit.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // PATH holds only this folder, so no system copy of the program can be found.
    const EnvironmentOverride path("PATH", bin.path().toUtf8());

    const NotificationSettingsController launcher;
    QVERIFY(!launcher.available());
    QVERIFY(!launcher.open());
    QVERIFY(!QFile::exists(bin.filePath(QStringLiteral("ran"))));
}

// The rows cross whether the guard is supported with whether the setting was already stored on.
void tst_PreferenceSettings::captureSwitch_data()
{
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("stored");
    QTest::newRow("linux guard, nothing stored") << false << false;
    QTest::newRow("linux guard, an earlier on stored") << false << true;
    QTest::newRow("supported guard") << true << false;
    QTest::newRow("supported guard, on stored") << true << true;
}

void tst_PreferenceSettings::captureSwitch()
{
    QFETCH(bool, supported);
    QFETCH(bool, stored);
    LinuxCaptureGuard linuxGuard;
    SupportedGuard supportedGuard;
    // The cast gives both arms of the conditional the common type CaptureGuard&.
    CaptureGuard &guard = supported ? static_cast<CaptureGuard &>(supportedGuard) : linuxGuard;
    WindowPrivacyShield shield(*m_defaults, guard);
    Settings settings(*m_defaults);
    // This stores the setting before the spy exists, so the write is not counted.
    if (stored)
        settings.setDisableScreenshots(true);
    // Counts only the writes the controller makes from here on.
    QSignalSpy writes(m_defaults.get(), &Defaults::changed);

    PrivacySettingsController controller(settings, shield);
    QCOMPARE(controller.captureAvailable(), supported);
    // Never "on" where nothing keeps the window out of capture.
    QCOMPARE(controller.captureBlocked(), supported && stored);
    // The detail text is empty exactly when capture blocking is supported; unsupported guards get
    // an explanation.
    QCOMPARE(controller.captureDetail().isEmpty(), supported);

    QSignalSpy shown(&controller, &PrivacySettingsController::captureBlockedChanged);
    // Flips the stored value. Unsupported guards must write nothing, leave the setting as it was
    // and keep the switch off.
    controller.setCaptureBlocked(!stored);
    if (supported) {
        QCOMPARE(writes.size(), 1);
        QCOMPARE(settings.disableScreenshots(), !stored);
        QCOMPARE(controller.captureBlocked(), !stored);
        QCOMPARE(shown.size(), 1);
    } else {
        QCOMPARE(writes.size(), 0);
        QCOMPARE(settings.disableScreenshots(), stored);
        QVERIFY(!controller.captureBlocked());
    }
}

void tst_PreferenceSettings::localSongCountFollowsTheLibrary()
{
    TrackListModel songs;
    ArtworkCache cache;
    ArtworkService artwork(cache, m_folder.filePath(QStringLiteral("artwork-count")));
    StorageSettingsController controller(songs, artwork);
    // An empty model shows "0".
    QCOMPARE(controller.localSongText(), QStringLiteral("0"));

    QSignalSpy changed(&controller, &StorageSettingsController::localSongCountChanged);
    QList<Track> many;
    for (int i = 0; i < 1234; ++i)
        many.append(localSong(QString::number(i)));
    songs.setTracks(many);
    QVERIFY(!changed.isEmpty());
    // Plain decimal: no grouping of thousands.
    QCOMPARE(controller.localSongText(), QStringLiteral("1234"));
    // Shrinking the model must also update the count, down to 1 here.
    songs.setTracks(many.mid(0, 1));
    QCOMPARE(controller.localSongCount(), 1);
    QCOMPARE(controller.localSongText(), QStringLiteral("1"));
}

void tst_PreferenceSettings::freeingTheArtworkCacheEmptiesTheDiskOnly()
{
    // An 8x8 magenta PNG encoded in memory, served below as the artwork.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    FakeHttpServer server;
    // A 200 reply with a PNG type and a one-hour max-age.
    server.route(QStringLiteral("/art/600x600bb.png"),
                 {200, {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=3600"}}, bytes, 0, false});
    const QUrl address(server.origin() + QStringLiteral("/art/600x600bb.png"));

    const QString folder = m_folder.filePath(QStringLiteral("artwork"));
    ArtworkCache cache;
    ArtworkService artwork(cache, folder);
    // Loading the artwork writes at least one file under folder.
    QVERIFY(awaitTask(artwork.load(address)));
    QVERIFY(filesUnder(folder) > 0);
    TrackListModel songs;
    StorageSettingsController controller(songs, artwork);

    // Clearing empties the folder on disk while the in-memory ArtworkCache still finds the
    // address.
    controller.clearArtworkCache();
    QCOMPARE(filesUnder(folder), 0);
    QVERIFY(cache.find(address));
}

ZZ_GUI_TEST_MAIN(tst_PreferenceSettings)
#include "tst_PreferenceSettings.moc"
