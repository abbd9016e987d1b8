/*
 * Drives backing up and restoring playlists through a file chooser. chooseBackupFile and
 * chooseRestoreFile keep choosing set while the desktop chooser asks for a file, or, when it is
 * unavailable, the page's dialog does and reports through fallbackAnswered. answered then routes
 * the file to backup or restore. A backup over an existing file waits for confirmReplace or
 * cancelReplace before writeBackup encodes and writes. A restore reads the file and replaces the
 * playlists only if the same store and owner remain and no later restore began. Reads and writes
 * are counted for busy, and each attempt ends with finished.
 */
#include "ui/viewmodels/BackupRestoreController.h"

#include "library/PlaylistBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

const QString BackupRestoreController::backupWritten = QStringLiteral("Copia creada correctamente.");
const QString BackupRestoreController::backupFailed = QStringLiteral("No se pudo crear la copia.");
const QString BackupRestoreController::restoreDone = QStringLiteral("Copia restaurada correctamente.");
const QString BackupRestoreController::invalidFile = QStringLiteral("Archivo no válido.");

BackupRestoreController::BackupRestoreController(QObject *parent)
    : QObject(parent)
{
}

void BackupRestoreController::setPlaylists(PlaylistStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit playlistsChanged();
}

QString BackupRestoreController::replaceQuestion() const
{
    if (!m_pendingBackup)
        return {};
    // A word joiner after each hyphen keeps the name whole when the question wraps: it breaks at the space.
    QString name = QFileInfo(*m_pendingBackup).fileName();
    name.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
    return QStringLiteral("¿Reemplazar «%1»?").arg(name);
}

QString BackupRestoreController::defaultFileName()
{
    return PlaylistBackup::defaultFileName;
}

void BackupRestoreController::setFileChooser(FileChooserPortal *chooser)
{
    if (chooser == m_chooser)
        return;
    m_chooser = chooser;
    emit fileChooserChanged();
}

void BackupRestoreController::setSettings(Settings *settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    emit settingsChanged();
}

QString BackupRestoreController::backupFolder()
{
    // The documents folder is named even when it was never made; it is not made here either.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents path may name a folder that does not exist; then the home folder is offered
    // instead.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

QString BackupRestoreController::restoreFolder() const
{
    const QString last = m_settings ? m_settings->lastBackupFolder() : QString();
    // A stored folder that is relative or no longer exists falls back to the backup folder.
    if (!last.isEmpty() && QDir::isAbsolutePath(last) && QFileInfo(last).isDir())
        return last;
    return backupFolder();
}

void BackupRestoreController::chooseBackupFile()
{
    // A second press while a chooser is open is ignored.
    if (m_choosing)
        return;
    choose(true);
}

void BackupRestoreController::chooseRestoreFile()
{
    if (m_choosing)
        return;
    // The owner is recorded at the press, so if the account changes before the file is read, the
    // restore is dropped.
    beginRestore();
    choose(false);
}

QCoro::Task<> BackupRestoreController::choose(bool saving)
{
    const QString folder = saving ? backupFolder() : restoreFolder();
    const QString fileName = saving ? defaultFileName() : QString();
    setChoosing(true);
    FileChooserPortal::Choice choice;
    if (m_chooser) {
        QPointer<BackupRestoreController> self(this);
        FileChooserPortal::Request request{saving ? QStringLiteral("Crear copia de seguridad") : QStringLiteral("Restaurar"),
                                           folder,
                                           fileName,
                                           QStringLiteral("Archivos JSON"),
                                           {QStringLiteral("*.json")},
                                           saving ? QStringLiteral("Guardar") : QStringLiteral("Abrir")};
        auto asking = saving ? m_chooser->saveFile(std::move(request)) : m_chooser->openFile(std::move(request));
        choice = co_await std::move(asking);
        // The controller may be destroyed while the dialog is open; nothing of it is touched then.
        if (!self)
            co_return;
    }
    if (choice.outcome == FileChooserPortal::Choice::Unavailable) {
        // Still choosing, in the page's dialog now.
        m_fallbackSaving = saving;
        emit fallbackNeeded(saving, folder, fileName);
        co_return;
    }
    setChoosing(false);
    answered(saving, choice.file);
}

void BackupRestoreController::fallbackAnswered(const QUrl &file)
{
    // An answer that arrives when no choice is pending is dropped, so a repeated answer from the
    // dialog runs nothing twice.
    if (!m_choosing)
        return;
    setChoosing(false);
    answered(m_fallbackSaving, file);
}

void BackupRestoreController::answered(bool saving, const QUrl &file)
{
    // An empty file cancels both ways. For a backup, backup() drops it; for a restore,
    // restoreCancelled shows invalidFile.
    if (saving)
        backup(file);
    else if (file.isEmpty())
        restoreCancelled();
    else
        restore(file);
}

void BackupRestoreController::setChoosing(bool choosing)
{
    if (choosing == m_choosing)
        return;
    m_choosing = choosing;
    emit choosingChanged();
}

void BackupRestoreController::backup(const QUrl &file)
{
    // A cancelled or non-local answer ends here and nothing is written.
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return;
    const QString path = file.toLocalFile();
    // The desktop's save dialog asks before replacing a file and the fall-back one does not: ask here always.
    if (QFileInfo::exists(path)) {
        m_pendingBackup = path;
        emit confirmingReplaceChanged();
        return;
    }
    writeBackup(path);
}

void BackupRestoreController::confirmReplace()
{
    if (!m_pendingBackup)
        return;
    // The pending path is taken out before writing, so confirmingReplace reads false first and a
    // second confirm does nothing.
    const QString path = *std::exchange(m_pendingBackup, std::nullopt);
    emit confirmingReplaceChanged();
    writeBackup(path);
}

void BackupRestoreController::cancelReplace()
{
    if (!m_pendingBackup)
        return;
    m_pendingBackup.reset();
    emit confirmingReplaceChanged();
}

QCoro::Task<> BackupRestoreController::writeBackup(QString path)
{
    QPointer<BackupRestoreController> self(this);
    // With no store, or when encoding fails, only finished is emitted, with no message.
    const auto bytes = m_store ? PlaylistBackup::encode(m_store->playlists()) : std::nullopt;
    if (!bytes) {
        emit finished();
        co_return;
    }
    // m_running lets overlapping reads and writes share busy. With a write and a read in flight
    // the count is 2, and the first to end leaves 1, so busy stays true.
    ++m_running;
    setBusy(true);
    auto writing = PlaylistBackup::write(path, *bytes);
    const bool written = co_await std::move(writing);
    if (!self)
        co_return;
    --self->m_running;
    self->setBusy(self->m_running > 0);
    if (written && self->m_settings)
        self->m_settings->setLastBackupFolder(QFileInfo(path).absolutePath());
    self->setMessage(written ? backupWritten : backupFailed);
    emit self->finished();
}

void BackupRestoreController::beginRestore()
{
    m_restoreOwner = m_store ? std::optional(m_store->owner()) : std::nullopt;
}

void BackupRestoreController::restore(const QUrl &file)
{
    const QPointer<PlaylistStore> store = m_store;
    // The owner recorded at the press wins; otherwise the store's current owner is used. With no
    // store the owner is empty and stillOwnedBy fails, since the store is null.
    const QString owner = std::exchange(m_restoreOwner, std::nullopt).value_or(store ? store->owner() : QString());
    // Each restore bumps the generation, so an earlier read still in flight finds a mismatch and
    // drops its result.
    const quint64 generation = ++m_restoreGeneration;
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        // The message is shown only if the same store and owner are still in place.
        if (stillOwnedBy(store, owner))
            setMessage(invalidFile);
        emit finished();
        return;
    }
    readBackup(file.toLocalFile(), store, owner, generation);
}

void BackupRestoreController::restoreCancelled()
{
    // A cancelled restore forgets its owner and shows invalidFile. No finished is emitted here.
    m_restoreOwner.reset();
    setMessage(invalidFile);
}

QCoro::Task<> BackupRestoreController::readBackup(QString path, QPointer<PlaylistStore> store, QString owner,
                                                  quint64 generation)
{
    QPointer<BackupRestoreController> self(this);
    ++m_running;
    setBusy(true);
    auto reading = PlaylistBackup::read(std::move(path));
    const auto playlists = co_await std::move(reading);
    if (!self)
        co_return;
    --self->m_running;
    self->setBusy(self->m_running > 0);
    // A later restore decides; a sign-in or sign-out meanwhile leaves every user's playlists alone.
    if (generation == self->m_restoreGeneration && self->stillOwnedBy(store, owner)) {
        if (playlists) {
            // stillOwnedBy has already checked that the store is non-null and is the current one.
            store->replaceAll(*playlists);
            self->setMessage(restoreDone);
        } else {
            self->setMessage(invalidFile);
        }
    }
    // finished follows every read, even one whose result was dropped.
    emit self->finished();
}

bool BackupRestoreController::stillOwnedBy(const QPointer<PlaylistStore> &store, const QString &owner) const
{
    // Comparing with m_store means a store swapped through setPlaylists also voids a pending
    // restore.
    return store && store == m_store && store->owner() == owner;
}

void BackupRestoreController::setMessage(const QString &message)
{
    // An equal message is not signalled again, so two identical results in a row emit
    // messageChanged once.
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void BackupRestoreController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
