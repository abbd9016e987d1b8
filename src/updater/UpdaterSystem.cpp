/*
 * Builds the real machine's UpdaterSystem: each piece wraps a POSIX or Qt call and turns its
 * failure into the errno or false the header promises.
 */
#include "updater/UpdaterSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

UpdaterSystem UpdaterSystem::real()
{
    UpdaterSystem system;
    system.isWritable = [](const QString &folder) { return ::access(QFile::encodeName(folder).constData(), W_OK) == 0; };
    system.rename = [](const QString &from, const QString &to) {
        // errno is read straight after the failed call, before anything else can change it.
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
    };
    system.write = [](int fd, QByteArrayView bytes) {
        const char *data = bytes.data();
        qsizetype left = bytes.size();
        // write may take fewer bytes than asked, so the loop continues from where it stopped;
        // EINTR is retried, and any other error ends it with its errno.
        while (left > 0) {
            const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += written;
            left -= written;
        }
        return 0;
    };
    system.startDetached = [](const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(environment);
        // A detached start leaves the child independent of this QProcess, which is destroyed on
        // return.
        return process.startDetached();
    };
    // This only asks the event loop to end; the application quits once control returns to it.
    system.quit = [] { QCoreApplication::quit(); };
    return system;
}
