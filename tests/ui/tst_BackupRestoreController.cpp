/*
 * Tests BackupRestoreController, which writes the active owner's playlists from PlaylistStore to a
 * chosen file and replaces them from one. The tests use the real stored records, a temporary
 * folder and a private session bus hosting FakeFileChooser. init gives each test empty records for
 * the guest and two fixed users, a fresh controller wired to the store, and Settings with no last
 * backup folder. Writes and reads finish on a later event-loop turn and announce finished, which
 * waitFinished awaits. Choosing a file goes over D-Bus when a FileChooserPortal is set; with no
 * portal set, or when the portal fails, fallbackNeeded is emitted with (saving, folder, name) and
 * answered through fallbackAnswered.
 */
#include "library/PlaylistBackup.h"
#include "library/PlaylistStore.h"
#include "platform/Defaults.h"
#include "platform/RecordFolder.h"
#include "platform/Settings.h"
#include "ui/viewmodels/BackupRestoreController.h"

#include "FakeFileChooser.h"
#include "IsolatedEnvironment.h"
#include "PrivateSessionBus.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "TestRecords.h"
#include "TestTracks.h"
#include "PromptTry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two fixed user ids; their records are keyed by recordPrefix plus the id in upper case without
// braces, as init and the last test build them.
const QUuid ana = QUuid(QStringLiteral("{0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b}"));
const QUuid beto = QUuid(QStringLiteral("{d4c3b2a1-0f9e-4d8c-b7a6-958473625140}"));

Track song(const QString &title)
{
    // The title becomes the URL path, so a backup's bytes can be searched for a given track.
    return testTrack({.url = QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)), .title = title});
}

FennPlaylist playlist(const QString &name, QList<Track> tracks = {})
{
    // Every call gets a new id, and the creation time is a fixed finite number that has a JSON
    // form.
    return {QUuid::createUuid(), name, std::move(tracks), 700000000.5};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, so it compares as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class tst_BackupRestoreController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupWritesTheStoredBytes();
    void backupOfNothingIsAnEmptyArray();
    void backupFolder_data();
    void backupFolder();
    void restoreStartsInTheLastBackupsFolder_data();
    void restoreStartsInTheLastBackupsFolder();
    void throughTheDesktopsChooser_data();
    void throughTheDesktopsChooser();
    void oneChooserAtATime();
    void anExistingFileIsReplacedOnlyWhenConfirmed();
    void failedOrCancelledBackups();
    void restore_data();
    void restore();
    void cancelledRestoreIsInvalid();
    void signingInDuringTheReadLeavesEveryoneAlone();
    void signingInWhileTheDialogIsOpenLeavesEveryoneAlone();
    void restoreReplacesTheCurrentUsersPlaylists();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PlaylistStore> m_store;
    std::unique_ptr<BackupRestoreController> m_page;
    std::unique_ptr<Settings> m_settings;
    // The private bus runs for the whole test object; its address is empty if it failed to start,
    // which the D-Bus tests check first.
    PrivateSessionBus m_daemon;

    // The spy exists only from this call on, so a finished emitted synchronously before it is
    // missed; tests with synchronous outcomes make their own spy first. Returns true only if
    // exactly count signals arrive within five seconds.
    bool waitFinished(int count = 1)
    {
        QSignalSpy finished(m_page.get(), &BackupRestoreController::finished);
        return finished.wait(5000) && finished.count() == count;
    }
};

void tst_BackupRestoreController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Each test starts from no stored playlists for anybody.
    for (const QString &owner : {QStringLiteral("guest"), ana.toString(QUuid::WithoutBraces).toUpper(),
                                 beto.toString(QUuid::WithoutBraces).toUpper()})
        testRecords().remove(PlaylistStore::recordPrefix + owner);
    m_store = std::make_unique<PlaylistStore>(testRecords());
    // No user makes the guest the owner, whose record key ends in "guest".
    m_store->activate(std::nullopt);
    m_page = std::make_unique<BackupRestoreController>();
    m_page->setPlaylists(m_store.get());
    // The key is removed before Settings is built, so the new Settings starts with no last backup
    // folder.
    testDefaults().remove(QStringLiteral("lastBackupFolder"));
    m_settings = std::make_unique<Settings>(testDefaults());
}

void tst_BackupRestoreController::cleanup()
{
    // The page goes first because it points at the store and the settings.
    m_page.reset();
    m_settings.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_BackupRestoreController::backupWritesTheStoredBytes()
{
    m_store->replaceAll({playlist("Uno", {song("a/b")}), playlist("Dos")});
    const QString path = m_dir->filePath(m_page->defaultFileName());
    QCOMPARE(m_page->defaultFileName(), QStringLiteral("ZeduZizuz-playlists.json"));
    m_page->backup(QUrl::fromLocalFile(path));
    // The write has not finished yet: busy is true until finished arrives.
    QVERIFY(m_page->busy());
    QVERIFY(waitFinished());
    QVERIFY(!m_page->busy());
    QCOMPARE(m_page->message(), std::optional<QString>(QStringLiteral("Copia creada correctamente.")));
    const QByteArray written = contents(path);
    // The JSON escapes forward slashes, so the URL appears as https:\/\/media.test\/a\/b.m4a.
    QVERIFY(written.contains("https:\\/\\/media.test\\/a\\/b.m4a"));
    // The file holds byte for byte what the store keeps in the guest record.
    QCOMPARE(std::optional(written), testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest")));
}

void tst_BackupRestoreController::backupOfNothingIsAnEmptyArray()
{
    const QString path = m_dir->filePath(QStringLiteral("vacía.json"));
    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(waitFinished());
    // An owner with no playlists backs up as an empty JSON array.
    QCOMPARE(contents(path), QByteArray("[]"));
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupWritten);
}

void tst_BackupRestoreController::backupFolder_data()
{
    QTest::addColumn<QString>("namedDocuments");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("offersDocuments");

    // A fresh account has no documents folder: a file offered inside it could never be written.
    QTest::newRow("no documents folder") << QString() << false << false;
    QTest::newRow("documents folder") << QString() << true << true;
    QTest::newRow("documents folder of the desktop's language") << QStringLiteral("Documentos") << true << true;
    QTest::newRow("named documents folder never made") << QStringLiteral("Documentos") << false << false;
}

void tst_BackupRestoreController::backupFolder()
{
    QFETCH(QString, namedDocuments);
    QFETCH(bool, exists);
    QFETCH(bool, offersDocuments);

    const QString home = QDir::homePath();
    const QString userDirs = QDir(IsolatedEnvironment::current().configHome()).filePath(QStringLiteral("user-dirs.dirs"));
    // Without a user-dirs entry the expected folder is Documents under home; with one, it is the
    // named folder.
    const QString documents = QDir(home).filePath(namedDocuments.isEmpty() ? QStringLiteral("Documents") : namedDocuments);
    const auto tidy = qScopeGuard([&] {
        QFile::remove(userDirs);
        QDir(documents).removeRecursively();
    });
    if (!namedDocuments.isEmpty())
        QVERIFY(put(userDirs, "XDG_DOCUMENTS_DIR=\"$HOME/" + namedDocuments.toUtf8() + "\"\n"));
    // The folder must not exist beforehand, so the exists column alone decides the case.
    QVERIFY(!QFileInfo::exists(documents));
    if (exists)
        QVERIFY(QDir().mkpath(documents));

    // Documents is offered only when it exists; otherwise home is offered.
    QCOMPARE(BackupRestoreController::backupFolder(), offersDocuments ? documents : home);
    // Restoring with no backup made yet starts where a backup would go.
    m_page->setSettings(m_settings.get());
    QCOMPARE(m_page->restoreFolder(), BackupRestoreController::backupFolder());
    // Asking made nothing.
    QCOMPARE(QFileInfo::exists(documents), exists);

    // Offered without a portal, the default name there is written.
    QSignalSpy offered(m_page.get(), &BackupRestoreController::fallbackNeeded);
    m_page->chooseBackupFile();
    QCOMPARE(offered.count(), 1);
    // The arguments are true for saving, the folder, and the default file name.
    QCOMPARE(offered.at(0), (QVariantList{true, BackupRestoreController::backupFolder(), QStringLiteral("ZeduZizuz-playlists.json")}));
    const QString path = QDir(offered.at(0).at(1).toString()).filePath(offered.at(0).at(2).toString());
    // Any leftover file is removed first, otherwise the backup would stop to ask about replacing
    // it.
    QFile::remove(path);
    m_page->fallbackAnswered(QUrl::fromLocalFile(path));
    QVERIFY(waitFinished());
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupWritten);
    QVERIFY(QFile::remove(path));
}

void tst_BackupRestoreController::restoreStartsInTheLastBackupsFolder_data()
{
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("removedSince");
    QTest::addColumn<bool>("startsThere");

    QTest::newRow("last backup's folder") << true << false << true;
    QTest::newRow("that folder is gone") << true << true << false;
    QTest::newRow("the backup failed") << false << false << false;
}

void tst_BackupRestoreController::restoreStartsInTheLastBackupsFolder()
{
    QFETCH(bool, written);
    QFETCH(bool, removedSince);
    QFETCH(bool, startsThere);

    m_page->setSettings(m_settings.get());
    const QString folder = m_dir->filePath(QStringLiteral("copias"));
    // Without the folder the backup fails, and a failed backup records no folder.
    if (written)
        QVERIFY(QDir().mkpath(folder));
    m_page->backup(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("lunes.json"))));
    QVERIFY(waitFinished());
    QCOMPARE(m_page->messageText(), written ? BackupRestoreController::backupWritten : BackupRestoreController::backupFailed);
    // Only a successful write stores its folder as the last backup folder.
    QCOMPARE(m_settings->lastBackupFolder(), written ? folder : QString());
    if (removedSince)
        QVERIFY(QDir(folder).removeRecursively());

    // restoreFolder falls back to backupFolder when the stored folder is unset or no longer
    // exists.
    QCOMPARE(m_page->restoreFolder(), startsThere ? folder : BackupRestoreController::backupFolder());
    QSignalSpy offered(m_page.get(), &BackupRestoreController::fallbackNeeded);
    m_page->chooseRestoreFile();
    QCOMPARE(offered.count(), 1);
    // A restore offers the start folder and no file name.
    QCOMPARE(offered.at(0), (QVariantList{false, m_page->restoreFolder(), QString()}));
}

void tst_BackupRestoreController::throughTheDesktopsChooser_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<uint>("response");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("message");

    QTest::newRow("backup chosen") << true << 0u << false << false << BackupRestoreController::backupWritten;
    QTest::newRow("backup cancelled") << true << 1u << false << false << QString();
    QTest::newRow("backup without a chooser") << true << 0u << true << true << QString();
    QTest::newRow("backup, chooser failed") << true << 2u << false << true << QString();
    QTest::newRow("restore chosen") << false << 0u << false << false << BackupRestoreController::restoreDone;
    QTest::newRow("restore cancelled") << false << 1u << false << false << BackupRestoreController::invalidFile;
    QTest::newRow("restore without a chooser") << false << 0u << true << true << BackupRestoreController::invalidFile;
}

void tst_BackupRestoreController::throughTheDesktopsChooser()
{
    QFETCH(bool, saving);
    QFETCH(uint, response);
    QFETCH(bool, refuse);
    QFETCH(bool, fallback);
    QFETCH(QString, message);

    QVERIFY(!m_daemon.address().isEmpty());
    // Each row gets its own connection names, since connectToBus hands back an existing connection
    // of the same name.
    const QString round = QString::fromLatin1(QTest::currentDataTag());
    QDBusConnection portalBus = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("portal ") + round);
    QDBusConnection appBus = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("app ") + round);
    const auto disconnect = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(portalBus.name());
        QDBusConnection::disconnectFromBus(appBus.name());
    });
    // The portal and the application talk over separate connections, as separate processes would.
    FakeFileChooser portal(portalBus);
    QVERIFY(portal.registered());
    FileChooserPortal chooser(appBus);

    m_store->replaceAll({playlist("Actual")});
    const QList<FennPlaylist> backedUp{playlist("Restaurada", {song("x")})};
    const QString file = m_dir->filePath(QStringLiteral("elegida.json"));
    if (!saving)
        QVERIFY(put(file, *PlaylistBackup::encode(backedUp)));
    // Restoring starts where the last backup went.
    m_settings->setLastBackupFolder(m_dir->path());
    // Response 0 picks the file and 1 cancels; 2 and refuse both end in the fallback dialog.
    portal.response = response;
    portal.refuse = refuse;
    portal.uris = {QUrl::fromLocalFile(file).toString()};
    m_page->setSettings(m_settings.get());
    m_page->setFileChooser(&chooser);
    QSignalSpy offered(m_page.get(), &BackupRestoreController::fallbackNeeded);

    saving ? m_page->chooseBackupFile() : m_page->chooseRestoreFile();
    // choosing turns true synchronously and stays true through the fallback until it is answered.
    QVERIFY(m_page->choosing());
    if (fallback) {
        ZZ_TRY_COMPARE_WITH_TIMEOUT(offered.count(), 1, 10000);
        QVERIFY(m_page->choosing());
        QCOMPARE(offered.at(0).at(0).toBool(), saving);
        // An empty URL answers the fallback as a cancelled dialog would: a backup shows nothing, a
        // restore shows invalidFile.
        m_page->fallbackAnswered(QUrl());
    }
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!m_page->choosing(), 10000);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(m_page->messageText(), message, 10000);
    QCOMPARE(offered.count(), fallback ? 1 : 0);

    // Even when the fallback follows, the portal was asked exactly once.
    QCOMPARE(portal.calls.size(), 1);
    const FakeFileChooser::Call call = portal.calls.constFirst();
    QCOMPARE(call.method, saving ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    QCOMPARE(call.title, saving ? QStringLiteral("Crear copia de seguridad") : QStringLiteral("Restaurar"));
    QCOMPARE(call.options.value(QStringLiteral("accept_label")).toString(),
             saving ? QStringLiteral("Guardar") : QStringLiteral("Abrir"));
    // A backup starts in backupFolder; a restore starts in the last backup folder set above.
    const QString folder = saving ? BackupRestoreController::backupFolder() : m_dir->path();
    // current_folder is sent as a NUL-terminated byte string in the file-name encoding.
    QCOMPARE(call.options.value(QStringLiteral("current_folder")).toByteArray(), QFile::encodeName(folder) + '\0');
    QCOMPARE(call.options.value(QStringLiteral("current_name")).toString(),
             saving ? QStringLiteral("ZeduZizuz-playlists.json") : QString());

    // Only a plain success with response 0 touches the file or the store.
    const bool chosen = !fallback && response == 0;
    if (saving) {
        QCOMPARE(QFileInfo::exists(file), chosen);
        if (chosen)
            QCOMPARE(std::optional(contents(file)), PlaylistBackup::encode(m_store->playlists()));
    } else {
        QCOMPARE(m_store->playlists().size(), 1);
        QCOMPARE(m_store->playlists().constFirst().name, chosen ? QStringLiteral("Restaurada") : QStringLiteral("Actual"));
    }
}

void tst_BackupRestoreController::oneChooserAtATime()
{
    QVERIFY(!m_daemon.address().isEmpty());
    QDBusConnection portalBus = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("portal once"));
    QDBusConnection appBus = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("app once"));
    const auto disconnect = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(portalBus.name());
        QDBusConnection::disconnectFromBus(appBus.name());
    });
    FakeFileChooser portal(portalBus);
    QVERIFY(portal.registered());
    FileChooserPortal chooser(appBus);
    m_page->setFileChooser(&chooser);
    // hold keeps the portal from answering until answerHeld.
    portal.hold = true;
    const QString file = m_dir->filePath(QStringLiteral("una.json"));
    portal.uris = {QUrl::fromLocalFile(file).toString()};

    m_page->chooseBackupFile();
    ZZ_TRY_COMPARE_WITH_TIMEOUT(portal.calls.size(), 1, 10000);
    // Pressed again, or restore pressed, while the chooser is open: no second chooser.
    m_page->chooseBackupFile();
    m_page->chooseRestoreFile();
    // A request of the test's own on the application's connection, which the bus delivers after any the page
    // sent: once it is answered, a second chooser would have been asked for.
    QDBusMessage probe = QDBusMessage::createMethodCall(FileChooserPortal::service, FileChooserPortal::path,
                                                        FileChooserPortal::interface, QStringLiteral("OpenFile"));
    probe << QString() << QStringLiteral("sonda") << QVariantMap{{QStringLiteral("handle_token"), QStringLiteral("sonda")}};
    const QDBusPendingCall probed = appBus.asyncCall(probe);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(probed.isFinished(), 10000);
    QVERIFY(!probed.isError());
    // Two calls in total: the page's first one and the probe, so neither extra press reached the
    // portal.
    QCOMPARE(portal.calls.size(), 2);
    QCOMPARE(portal.calls.last().title, QStringLiteral("sonda"));
    QVERIFY(m_page->choosing());

    // Releasing the held answer lets the first backup finish and write the file.
    portal.answerHeld();
    QVERIFY(waitFinished());
    QVERIFY(!m_page->choosing());
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupWritten);
    QVERIFY(QFileInfo::exists(file));
}

void tst_BackupRestoreController::anExistingFileIsReplacedOnlyWhenConfirmed()
{
    m_store->replaceAll({playlist("Uno")});
    const QString path = m_dir->filePath(QStringLiteral("copia.json"));
    QVERIFY(put(path, "antes"));
    QSignalSpy asking(m_page.get(), &BackupRestoreController::confirmingReplaceChanged);

    // An existing file makes the backup stop and ask, without starting any work.
    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(m_page->confirmingReplace());
    QCOMPARE(m_page->replaceQuestion(), QStringLiteral("¿Reemplazar «copia.json»?"));
    QVERIFY(!m_page->busy());
    m_page->cancelReplace();
    QVERIFY(!m_page->confirmingReplace());
    // The question turned on and then off: two changes.
    QCOMPARE(asking.count(), 2);
    QCOMPARE(contents(path), QByteArray("antes"));
    // Cancelling keeps the old bytes and sets no message.
    QVERIFY(!m_page->hasMessage());

    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(m_page->confirmingReplace());
    // Confirming starts the write that was held back.
    m_page->confirmReplace();
    QVERIFY(!m_page->confirmingReplace());
    QVERIFY(waitFinished());
    QCOMPARE(std::optional(contents(path)), PlaylistBackup::encode(m_store->playlists()));
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupWritten);
}

void tst_BackupRestoreController::failedOrCancelledBackups()
{
    // No address (a cancelled dialog gives none): nothing happens, the message stays absent.
    m_page->backup(QUrl());
    // A non-local URL is ignored in the same way.
    m_page->backup(QUrl(QStringLiteral("https://media.test/copia.json")));
    QVERIFY(!m_page->busy());
    QVERIFY(!m_page->hasMessage());

    // A missing parent folder makes the write fail.
    m_page->backup(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("falta/copia.json"))));
    QVERIFY(waitFinished());
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupFailed);

    // A playlist with no JSON form: nothing is written, the message stays as it was.
    m_store->replaceAll({{QUuid::createUuid(), QStringLiteral("Rota"), {}, std::numeric_limits<double>::quiet_NaN()}});
    const QString path = m_dir->filePath(QStringLiteral("rota.json"));
    QSignalSpy finished(m_page.get(), &BackupRestoreController::finished);
    m_page->backup(QUrl::fromLocalFile(path));
    // Encoding fails before any work starts, so finished is emitted synchronously and no wait is
    // needed.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFile::exists(path));
    // The failure message from the earlier backup is still the one shown.
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupFailed);
}

void tst_BackupRestoreController::restore_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("names");

    const QStringList before{QStringLiteral("Actual")};
    const FennPlaylist restored = playlist("Restaurada", {song("x")});
    QTest::newRow("a backup") << *PlaylistBackup::encode({restored, playlist("Otra")}) << BackupRestoreController::restoreDone
                              << QStringList({"Restaurada", "Otra"});
    QTest::newRow("an empty array") << QByteArray("[]") << BackupRestoreController::restoreDone << QStringList();
    // A creation date given as text is rejected, and the current playlists remain.
    QTest::newRow("dates as texts")
        << QByteArray(R"([{"id":"6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B","name":"X","tracks":[],"createdAt":"2024-05-01"}])")
        << BackupRestoreController::invalidFile << before;
    QTest::newRow("not JSON") << QByteArray("hola") << BackupRestoreController::invalidFile << before;
    QByteArray huge("[]");
    // The padding makes the file maximumFileSize + 2 bytes; it is rejected even though it is still
    // valid JSON.
    huge.append(PlaylistBackup::maximumFileSize, ' ');
    QTest::newRow("too large") << huge << BackupRestoreController::invalidFile << before;
}

void tst_BackupRestoreController::restore()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QStringList, names);
    m_store->replaceAll({playlist("Actual")});
    const QString path = m_dir->filePath(QStringLiteral("copia.json"));
    QVERIFY(put(path, file));

    // beginRestore precedes restore, just as opening the dialog precedes choosing; the later tests
    // show that a change of owner between the two makes the restore do nothing.
    m_page->beginRestore();
    m_page->restore(QUrl::fromLocalFile(path));
    QVERIFY(m_page->busy());
    QVERIFY(waitFinished());
    QCOMPARE(m_page->messageText(), message);
    QStringList shown;
    for (const FennPlaylist &entry : m_store->playlists())
        shown.append(entry.name);
    QCOMPARE(shown, names);
    // What the store now holds is also what it keeps.
    QCOMPARE(testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest")),
             PlaylistBackup::encode(m_store->playlists()));
    if (message == BackupRestoreController::restoreDone)
        QCOMPARE(std::optional(m_store->playlists()), PlaylistBackup::decode(file));
}

void tst_BackupRestoreController::cancelledRestoreIsInvalid()
{
    m_store->replaceAll({playlist("Actual")});
    m_page->beginRestore();
    // Cancelling the dialog is reported as an invalid file right away.
    m_page->restoreCancelled();
    QCOMPARE(m_page->messageText(), BackupRestoreController::invalidFile);
    m_page->restore(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("no-existe.json"))));
    QVERIFY(waitFinished());
    // A file that does not exist gives the same message and keeps the one playlist.
    QCOMPARE(m_page->messageText(), BackupRestoreController::invalidFile);
    QCOMPARE(m_store->playlists().size(), 1);
}

void tst_BackupRestoreController::signingInDuringTheReadLeavesEveryoneAlone()
{
    m_store->replaceAll({playlist("Del invitado")});
    const QByteArray guestRecord = *testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest"));
    const QString path = m_dir->filePath(QStringLiteral("copia.json"));
    QVERIFY(put(path, *PlaylistBackup::encode({playlist("De la copia")})));

    m_page->beginRestore();
    m_page->restore(QUrl::fromLocalFile(path));
    // The read runs on another thread; its answer cannot arrive before the event loop runs again.
    m_store->activate(ana);
    QVERIFY(waitFinished());
    // The new owner starts empty, no message is set, nothing is stored for that owner, and the
    // guest's record is unchanged.
    QVERIFY(m_store->playlists().isEmpty());
    QVERIFY(!m_page->hasMessage());
    QVERIFY(!testRecords().contains(PlaylistStore::recordPrefix + m_store->owner()));
    QCOMPARE(testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest")), std::optional(guestRecord));
}

void tst_BackupRestoreController::signingInWhileTheDialogIsOpenLeavesEveryoneAlone()
{
    const QString path = m_dir->filePath(QStringLiteral("copia.json"));
    QVERIFY(put(path, *PlaylistBackup::encode({playlist("De la copia")})));
    m_page->restoreCancelled(); // an earlier outcome, which must stay shown
    m_page->beginRestore();
    m_store->activate(ana);
    m_page->restore(QUrl::fromLocalFile(path));
    QVERIFY(waitFinished());
    QVERIFY(m_store->playlists().isEmpty());
    // The earlier message is still shown, and the new owner gets nothing.
    QCOMPARE(m_page->messageText(), BackupRestoreController::invalidFile);

    // A file that is no local file, chosen after the owner changed, changes nothing either.
    m_page->beginRestore();
    m_store->activate(beto);
    QSignalSpy messages(m_page.get(), &BackupRestoreController::messageChanged);
    m_page->restore(QUrl());
    // An empty URL after a change of owner emits no message change at all.
    QCOMPARE(messages.count(), 0);
}

void tst_BackupRestoreController::restoreReplacesTheCurrentUsersPlaylists()
{
    // Written by one user, restored by another: the second user's playlists are replaced.
    m_store->activate(ana);
    m_store->replaceAll({playlist("De Ana")});
    const QString path = m_dir->filePath(QStringLiteral("copia.json"));
    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(waitFinished());
    const QList<FennPlaylist> anas = m_store->playlists();

    m_store->activate(beto);
    m_store->replaceAll({playlist("De Beto")});
    m_page->beginRestore();
    m_page->restore(QUrl::fromLocalFile(path));
    QVERIFY(waitFinished());
    QCOMPARE(m_store->playlists(), anas);
    QCOMPARE(m_page->messageText(), BackupRestoreController::restoreDone);
    // The key takes the user id in upper case without braces, matching init.
    const QString betoKey = PlaylistStore::recordPrefix + beto.toString(QUuid::WithoutBraces).toUpper();
    // The second user's stored record now equals the backup file byte for byte.
    QCOMPARE(testRecords().read(betoKey), std::optional(contents(path)));
}

ZZ_TEST_MAIN(tst_BackupRestoreController)
#include "tst_BackupRestoreController.moc"
