#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// A helper process whose first line of output is what the bench needs from it (a display, a bus address);
// ended with the bench.
struct Daemon
{
    QProcess process;
    QString firstLine;

    bool start(const QString &program, const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && process.waitForReadyRead(10000)) {
            if (process.canReadLine()) {
                firstLine = QString::fromUtf8(process.readLine()).trimmed();
                return !firstLine.isEmpty();
            }
        }
        return false;
    }

    ~Daemon()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
};
