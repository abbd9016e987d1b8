#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Defaults;
class QProcess;

// The yt-dlp program as a tool: the writable copy that is actually run (installed from the packaged
// program when missing) and its self-update in the background, at most once a day.
//
// An engine is used from the thread that owns it (the application's on the GUI thread). Its file work
// runs on worker threads and its processes are awaited, so that thread is never blocked.
class YTDLPEngine : public QObject
{
    Q_OBJECT
public:
    // The current moment in seconds since 1970-01-01 UTC.
    using Clock = std::function<double()>;

    struct Configuration
    {
        // Holds the writable copy "yt-dlp" and the update's scratch copy ".yt-dlp-update".
        QString engineDirectory;
        // The packaged programs to install from, in order of preference; asked anew at each installation.
        std::function<QStringList()> packagedPrograms;
        Clock clock;
    };

    static constexpr double updateInterval = 86400;

    // $XDG_DATA_HOME/ZeduZizuz/Engine, packagedProgramCandidates() and the system clock.
    static Configuration defaultConfiguration();
    // <resource directory>/yt-dlp, <install prefix>/Contents/Resources/yt-dlp and
    // <working directory>/Resources/yt-dlp.
    static QStringList packagedProgramCandidates();
    static double systemClock();

    // Waits, without blocking the thread, until a process that was just started has exited or has
    // failed to start. False when it could not start. The process must outlive the wait.
    static QCoro::Task<bool> waitForExit(QProcess *process);

    // Records its update attempts in `defaults`, which must outlive it.
    YTDLPEngine(Configuration configuration, Defaults &defaults, QObject *parent = nullptr);

    // The path of the writable copy, installed first when needed. The first call for which a day has
    // passed since the last recorded attempt starts the background update; an engine starts at most one.
    // Throws YTDLPError (missingExecutable) or std::filesystem::filesystem_error.
    QCoro::Task<QString> prepare();

    bool hasStartedUpdate() const { return m_updateTask.has_value(); }

signals:
    // The background update has ended, whatever its outcome.
    void backgroundUpdateEnded();

private:
    QCoro::Task<QString> installWritableCopyIfNeeded();
    static QCoro::Task<> backgroundUpdate(QString executable, QPointer<YTDLPEngine> engine);

    Configuration m_configuration;
    Defaults &m_defaults;
    // Serialises installations, which run on worker threads.
    std::shared_ptr<std::mutex> m_installMutex = std::make_shared<std::mutex>();
    QString m_preparedPath;
    std::optional<QCoro::Task<>> m_updateTask;
};
