#include "account/PlaylistBackup.h"
#include "account/PlaylistStore.h"
#include "platform/RecordFolder.h"
#include "ui/viewmodels/BackupRestoreController.h"

#include "TestMain.h"
#include "TestRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QUuid ana = QUuid(QStringLiteral("{0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b}"));
const QUuid beto = QUuid(QStringLiteral("{d4c3b2a1-0f9e-4d8c-b7a6-958473625140}"));

Track song(const QString &title)
{
    return {QUuid::createUuid(), QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)), title,
            QStringLiteral("Artista"), QStringLiteral("Álbum"), std::nullopt, false, std::nullopt};
}

FennPlaylist playlist(const QString &name, QList<Track> tracks = {})
{
    return {QUuid::createUuid(), name, std::move(tracks), 700000000.5};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &data)
{
    QFile file(path);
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
    void theSaveDialogOffersTheDefaultNameInADocumentsFolder();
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
    m_store->activate(std::nullopt);
    m_page = std::make_unique<BackupRestoreController>();
    m_page->setPlaylists(m_store.get());
}

void tst_BackupRestoreController::cleanup()
{
    m_page.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_BackupRestoreController::backupWritesTheStoredBytes()
{
    m_store->replaceAll({playlist("Uno", {song("a/b")}), playlist("Dos")});
    const QString path = m_dir->filePath(m_page->defaultFileName());
    QCOMPARE(m_page->defaultFileName(), QStringLiteral("ZeduZizuz-playlists.json"));
    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(m_page->busy());
    QVERIFY(waitFinished());
    QVERIFY(!m_page->busy());
    QCOMPARE(m_page->message(), std::optional<QString>(QStringLiteral("Copia creada correctamente.")));
    const QByteArray written = contents(path);
    QVERIFY(written.contains("https:\\/\\/media.test\\/a\\/b.m4a"));
    QCOMPARE(std::optional(written), testRecords().read(PlaylistStore::recordPrefix + QStringLiteral("guest")));
}

void tst_BackupRestoreController::backupOfNothingIsAnEmptyArray()
{
    const QString path = m_dir->filePath(QStringLiteral("vacía.json"));
    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(waitFinished());
    QCOMPARE(contents(path), QByteArray("[]"));
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupWritten);
}

void tst_BackupRestoreController::theSaveDialogOffersTheDefaultNameInADocumentsFolder()
{
    // A bare name would land in whatever the working folder is.
    const QUrl offered = BackupRestoreController::suggestedFile();
    QVERIFY(offered.isLocalFile());
    const QFileInfo file(offered.toLocalFile());
    QVERIFY(file.isAbsolute());
    QCOMPARE(file.fileName(), QStringLiteral("ZeduZizuz-playlists.json"));
    QCOMPARE(file.absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void tst_BackupRestoreController::anExistingFileIsReplacedOnlyWhenConfirmed()
{
    m_store->replaceAll({playlist("Uno")});
    const QString path = m_dir->filePath(QStringLiteral("copia.json"));
    QVERIFY(put(path, "antes"));
    QSignalSpy asking(m_page.get(), &BackupRestoreController::confirmingReplaceChanged);

    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(m_page->confirmingReplace());
    QCOMPARE(m_page->replaceQuestion(), QStringLiteral("¿Reemplazar «copia.json»?"));
    QVERIFY(!m_page->busy());
    m_page->cancelReplace();
    QVERIFY(!m_page->confirmingReplace());
    QCOMPARE(asking.count(), 2);
    QCOMPARE(contents(path), QByteArray("antes"));
    QVERIFY(!m_page->hasMessage());

    m_page->backup(QUrl::fromLocalFile(path));
    QVERIFY(m_page->confirmingReplace());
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
    m_page->backup(QUrl(QStringLiteral("https://media.test/copia.json")));
    QVERIFY(!m_page->busy());
    QVERIFY(!m_page->hasMessage());

    m_page->backup(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("falta/copia.json"))));
    QVERIFY(waitFinished());
    QCOMPARE(m_page->messageText(), BackupRestoreController::backupFailed);

    // A playlist with no JSON form: nothing is written, the message stays as it was.
    m_store->replaceAll({{QUuid::createUuid(), QStringLiteral("Rota"), {}, std::numeric_limits<double>::quiet_NaN()}});
    const QString path = m_dir->filePath(QStringLiteral("rota.json"));
    QSignalSpy finished(m_page.get(), &BackupRestoreController::finished);
    m_page->backup(QUrl::fromLocalFile(path));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFile::exists(path));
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
    QTest::newRow("dates as texts")
        << QByteArray(R"([{"id":"6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B","name":"X","tracks":[],"createdAt":"2024-05-01"}])")
        << BackupRestoreController::invalidFile << before;
    QTest::newRow("not JSON") << QByteArray("hola") << BackupRestoreController::invalidFile << before;
    QByteArray huge("[]");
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
    m_page->restoreCancelled();
    QCOMPARE(m_page->messageText(), BackupRestoreController::invalidFile);
    m_page->restore(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("no-existe.json"))));
    QVERIFY(waitFinished());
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
    QCOMPARE(m_page->messageText(), BackupRestoreController::invalidFile);

    // A file that is no local file, chosen after the owner changed, changes nothing either.
    m_page->beginRestore();
    m_store->activate(beto);
    QSignalSpy messages(m_page.get(), &BackupRestoreController::messageChanged);
    m_page->restore(QUrl());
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
    const QString betoKey = PlaylistStore::recordPrefix + beto.toString(QUuid::WithoutBraces).toUpper();
    QCOMPARE(testRecords().read(betoKey), std::optional(contents(path)));
}

ZZ_TEST_MAIN(tst_BackupRestoreController)
#include "tst_BackupRestoreController.moc"
