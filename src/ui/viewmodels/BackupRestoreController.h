#pragma once

#include "library/PlaylistStore.h"
#include "platform/FileChooserPortal.h"
#include "platform/Settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <optional>

// The backup page's work: `BackupRestoreController { playlists: App.playlists; fileChooser: App.fileChooser;
// settings: App.settings }`. The files are chosen in the desktop's chooser; without one the page shows its
// own dialog when asked through fallbackNeeded() and hands back the answer. Writing and reading happen
// off the GUI thread, and the result is the page's message.
class BackupRestoreController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlaylistStore *playlists READ playlists WRITE setPlaylists NOTIFY playlistsChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    // Set while the chosen backup file exists and the page must ask before replacing it.
    Q_PROPERTY(bool confirmingReplace READ confirmingReplace NOTIFY confirmingReplaceChanged)
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY confirmingReplaceChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(FileChooserPortal *fileChooser READ fileChooser WRITE setFileChooser NOTIFY fileChooserChanged)
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // A chooser is open: another is not asked for until it answers.
    Q_PROPERTY(bool choosing READ choosing NOTIFY choosingChanged)
    Q_PROPERTY(QString defaultFileName READ defaultFileName CONSTANT)

public:
    static const QString backupWritten;
    static const QString backupFailed;
    static const QString restoreDone;
    static const QString invalidFile;

    explicit BackupRestoreController(QObject *parent = nullptr);

    PlaylistStore *playlists() const { return m_store; }
    void setPlaylists(PlaylistStore *store);

    const std::optional<QString> &message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    bool hasMessage() const { return m_message.has_value(); }
    bool confirmingReplace() const { return m_pendingBackup.has_value(); }
    // "¿Reemplazar «<nombre>»?" for the file waiting to be replaced, the name unbroken when it wraps.
    QString replaceQuestion() const;
    bool busy() const { return m_busy; }
    static QString defaultFileName();
    FileChooserPortal *fileChooser() const { return m_chooser; }
    void setFileChooser(FileChooserPortal *chooser);
    Settings *settings() const { return m_settings; }
    void setSettings(Settings *settings);
    bool choosing() const { return m_choosing; }

    // Where a backup is offered: the documents folder when it exists, else the home folder.
    static QString backupFolder();
    // Where a restore starts: the folder of the last backup while it exists, else where a backup would go.
    QString restoreFolder() const;

    // "Crear copia de seguridad": asks for the file to write, then writes it (see backup()).
    Q_INVOKABLE void chooseBackupFile();
    // "Restaurar": asks for the file to read, then restores it (see beginRestore() and restore()).
    Q_INVOKABLE void chooseRestoreFile();
    // The page's own dialog answered the last fallbackNeeded(); an empty file: it was cancelled.
    Q_INVOKABLE void fallbackAnswered(const QUrl &file);

    // The save dialog's choice. An existing file is replaced only after confirmReplace(); a choice that is
    // no local file changes nothing.
    Q_INVOKABLE void backup(const QUrl &file);
    Q_INVOKABLE void confirmReplace();
    // The message stays as it was.
    Q_INVOKABLE void cancelReplace();

    // "Restaurar" was pressed: the restore that follows applies only to the playlists of who owns them now.
    Q_INVOKABLE void beginRestore();
    // The open dialog's choice.
    Q_INVOKABLE void restore(const QUrl &file);
    Q_INVOKABLE void restoreCancelled();

signals:
    void playlistsChanged();
    void fileChooserChanged();
    void settingsChanged();
    void choosingChanged();
    // The desktop has no chooser: the page shows its own, saving or opening, in `folder`, offering `fileName`.
    void fallbackNeeded(bool saving, const QString &folder, const QString &fileName);
    void messageChanged();
    void confirmingReplaceChanged();
    void busyChanged();
    // A backup or restore has ended, whatever its outcome (also one that was set aside).
    void finished();

private:
    QCoro::Task<> choose(bool saving);
    void answered(bool saving, const QUrl &file);
    void setChoosing(bool choosing);
    QCoro::Task<> writeBackup(QString path);
    QCoro::Task<> readBackup(QString path, QPointer<PlaylistStore> store, QString owner, quint64 generation);
    void setMessage(const QString &message);
    void setBusy(bool busy);
    // Whether `store` still holds the playlists of `owner`.
    bool stillOwnedBy(const QPointer<PlaylistStore> &store, const QString &owner) const;

    QPointer<PlaylistStore> m_store;
    QPointer<FileChooserPortal> m_chooser;
    QPointer<Settings> m_settings;
    bool m_choosing = false;
    bool m_fallbackSaving = false;
    std::optional<QString> m_message;
    std::optional<QString> m_pendingBackup;
    std::optional<QString> m_restoreOwner;
    quint64 m_restoreGeneration = 0;
    int m_running = 0;
    bool m_busy = false;
};
