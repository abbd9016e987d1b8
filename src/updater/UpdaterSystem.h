#pragma once

#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the updater asks of the machine, in small replaceable pieces. The installation calls the file
// pieces on a worker thread.
struct UpdaterSystem
{
    // May the user create and remove entries in this folder?
    std::function<bool(const QString &folder)> isWritable;
    // Renames a file or folder; 0 on success, else the errno (EXDEV across file systems).
    std::function<int(const QString &from, const QString &to)> rename;
    // Writes all of bytes to the open file; 0 on success, else the errno (ENOSPC when the disk is full).
    std::function<int(int fd, QByteArrayView bytes)> write;
    // Starts a program that outlives this one; false when it could not be started.
    std::function<bool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)>
        startDetached;
    // Asks the running application to quit.
    std::function<void()> quit;
    // The running program's file; empty means the application's own.
    QString runningExecutable;
    // Tests only: the TLS settings that trust their local server. Unset, the system's trust store is used.
    std::optional<QSslConfiguration> tls;

    // The real machine.
    static UpdaterSystem real();
};
