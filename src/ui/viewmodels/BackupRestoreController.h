#pragma once

#include "account/PlaylistStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <optional>

// The backup page's work: `BackupRestoreController { playlists: App.playlists }`. The page runs the file
// dialogs and hands over the chosen file; writing and reading happen off the GUI thread, and the result
// is the page's message.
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
    Q_PROPERTY(QString defaultFileName READ defaultFileName CONSTANT)
    // What the save dialog offers: the default name in the user's documents folder.
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile CONSTANT)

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
    // "¿Reemplazar «<nombre>»?" for the file waiting to be replaced.
    QString replaceQuestion() const;
    bool busy() const { return m_busy; }
    static QString defaultFileName();
    static QUrl suggestedFile();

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
    void messageChanged();
    void confirmingReplaceChanged();
    void busyChanged();
    // A backup or restore has ended, whatever its outcome (also one that was set aside).
    void finished();

private:
    QCoro::Task<> writeBackup(QString path);
    QCoro::Task<> readBackup(QString path, QPointer<PlaylistStore> store, QString owner, quint64 generation);
    void setMessage(const QString &message);
    void setBusy(bool busy);
    // Whether `store` still holds the playlists of `owner`.
    bool stillOwnedBy(const QPointer<PlaylistStore> &store, const QString &owner) const;

    QPointer<PlaylistStore> m_store;
    std::optional<QString> m_message;
    std::optional<QString> m_pendingBackup;
    std::optional<QString> m_restoreOwner;
    quint64 m_restoreGeneration = 0;
    int m_running = 0;
    bool m_busy = false;
};
