/*
 * Installs a runnable copy of yt-dlp in a writable directory and keeps it current through a
 * background self-update. prepare() first awaits installWritableCopyIfNeeded(), which copies the
 * first executable candidate on a worker thread under a mutex shared by the engine's installations
 * and remembers the resulting path. It then starts backgroundUpdate() when the recorded last
 * attempt is at least updateInterval old. The update copies the program to a scratch file, runs
 * that file with --update-to, and renames it over the installed copy only after a zero exit. File
 * work goes through onWorkerThread() and process waits through ProcessWatch, so the owning thread
 * keeps running its event loop.
 */
#include "playback/YTDLPEngine.h"

#include "platform/Defaults.h"
#include "platform/SettingKeys.h"
#include "platform/Paths.h"
#include "playback/YTDLPError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <coroutine>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;


namespace {

// Owner may read, write and run; group and others may read and run. It is applied with
// perm_options::replace, so the resulting mode does not depend on the umask.
constexpr fs::perms executablePermissions = fs::perms(0755);

fs::path fsPath(const QString &path)
{
    // QFile::encodeName gives the same 8-bit file name Qt itself uses, so the std::filesystem
    // calls name the same file as the QFileInfo checks.
    return fs::path(QFile::encodeName(path).toStdString());
}

// Wraps an errno value in a generic-category code, so callers see these failures as the same
// std::filesystem::filesystem_error that the surrounding std::filesystem calls throw.
[[noreturn]] void throwFileError(const char *operation, const QString &path, int error)
{
    throw fs::filesystem_error(operation, fsPath(path), std::error_code(error, std::generic_category()));
}

// A missing path and a directory both count as not executable.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Every descriptor is opened close-on-exec: a process started meanwhile by another thread must not keep a
// writer open on the copy, or running the copy fails with "text file busy".
void copyFile(const QString &source, const QString &target)
{
    const int input = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        throwFileError("cannot open for copying", source, errno);
    // O_EXCL makes the create fail when anything already exists at the target, so callers remove
    // it first. The 0700 mode, further narrowed by the umask, is widened afterwards by
    // fs::permissions.
    const int output =
        ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (output < 0) {
        // errno is saved before close(), which could overwrite it.
        const int error = errno;
        ::close(input);
        throwFileError("cannot create the copy", target, error);
    }
    // Holds the first errno of a failed read, write or close; zero means the copy is complete.
    // Both descriptors are closed before the error is thrown.
    int error = 0;
    char buffer[65536];
    for (;;) {
        // A return of 0 means end of file. A call interrupted by a signal (EINTR) is retried
        // rather than treated as a failure.
        const ssize_t count = ::read(input, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // write may accept fewer bytes than asked, so the loop resumes at buffer + written until
        // the whole chunk is out. For example, after 65536 bytes are read and 40000 written, the
        // remaining 25536 are written next.
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(output, buffer + written, size_t(count - written));
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            written += step;
        }
        if (error != 0)
            break;
    }
    ::close(input);
    // An error from closing the output counts only when reading and writing succeeded, so the
    // first failure is the one reported.
    if (::close(output) != 0 && error == 0)
        error = errno;
    // A failed copy leaves the partial target in place. installCopy removes the target before each
    // copy, and backgroundUpdate discards its scratch file.
    if (error != 0)
        throwFileError("cannot copy", target, error);
}

// Runs on a worker thread, under the engine's installation lock.
QString installCopy(const QString &engineDirectory, const QStringList &candidates)
{
    // An existing executable copy is reused without looking at the candidates, so an installed
    // copy wins over a newer packaged one.
    const QString target = engineDirectory + QStringLiteral("/yt-dlp");
    if (isExecutableFile(target))
        return target;
    QString source;
    // The first executable candidate in list order becomes the source; missing and non-executable
    // entries are skipped.
    for (const QString &candidate : candidates) {
        if (isExecutableFile(candidate)) {
            source = candidate;
            break;
        }
    }
    // An empty list, or one with no executable entry, ends with missingExecutable before any
    // directory is created.
    if (source.isEmpty())
        throw YTDLPError::missingExecutable();
    fs::create_directories(fsPath(engineDirectory));
    std::error_code ignored;
    // Clears whatever sits at the target, such as a non-executable file or a directory, because
    // the O_EXCL create in copyFile would fail on it. A failed removal is left for copyFile to
    // report.
    fs::remove_all(fsPath(target), ignored);
    copyFile(source, target);
    // copyFile created the file as 0700 less the umask; this sets exactly 0755.
    fs::permissions(fsPath(target), executablePermissions, fs::perm_options::replace);
    return target;
}

// Runs work on the global thread pool and resumes the awaiting coroutine on its own thread with the result,
// or with the exception work threw (QtConcurrent would wrap one that is no QException).
template<typename Work> QCoro::Task<std::invoke_result_t<Work>> onWorkerThread(Work work)
{
    using Result = std::invoke_result_t<Work>;
    // Carries either the value or the caught exception back through the QFuture, so the future
    // itself never completes with an exception.
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    // work is moved into the pool job, so its captures live until the job ends. mutable lets
    // work() change its own captures.
    QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await running;
    // The exception is rethrown here with its original type, so a filesystem_error from
    // installCopy reaches the awaiting coroutine unchanged.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // value is always set when error is empty, because work() either returned or threw.
    co_return std::move(*outcome.value);
}

// Watches a started process; awaiting ended() resumes the coroutine once the process has exited or has
// failed to start. The resumption is queued, so the coroutine never runs inside the process's own signal.
class ProcessWatch
{
public:
    struct Awaiter
    {
        ProcessWatch *watch;

        // A process that has already exited or failed to start before the await lets the coroutine
        // continue without suspending.
        bool await_ready() const noexcept { return watch->m_process->state() == QProcess::NotRunning; }
        // The connections are made only on suspension, after await_ready found the process still
        // running.
        void await_suspend(std::coroutine_handle<> awaiting) { watch->connect(awaiting); }
        void await_resume() const noexcept {}
    };

    explicit ProcessWatch(QProcess *process)
        : m_process(process)
    {
    }
    ProcessWatch(const ProcessWatch &) = delete;
    ProcessWatch &operator=(const ProcessWatch &) = delete;
    // Disconnecting on destruction means that a watch destroyed before resuming leaves no
    // connection holding the coroutine handle.
    ~ProcessWatch() { disconnect(); }

    // The Awaiter holds a raw pointer, so the watch must outlive the co_await.
    Awaiter ended() { return Awaiter{this}; }

private:
    void connect(std::coroutine_handle<> awaiting)
    {
        // The process is the context object, so the lambda runs in the process's thread and the
        // connection ends when the process is deleted.
        m_finished = QObject::connect(
            m_process, &QProcess::finished, m_process, [this, awaiting] { resume(awaiting); },
            Qt::QueuedConnection);
        m_failed = QObject::connect(
            m_process, &QProcess::errorOccurred, m_process,
            [this, awaiting](QProcess::ProcessError error) {
                // A failed start is the one outcome that emits no finished signal, so only that
                // error resumes here; every other outcome is left to the finished connection.
                if (error == QProcess::FailedToStart)
                    resume(awaiting);
            },
            Qt::QueuedConnection);
    }

    void resume(std::coroutine_handle<> awaiting)
    {
        // Both connections are cut before resuming, so later signals from the process do not
        // resume the same handle again.
        disconnect();
        awaiting.resume();
    }

    void disconnect()
    {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_failed);
    }

    // Not owned; the caller keeps the process alive for the whole wait.
    QProcess *m_process;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_failed;
};

} // namespace

YTDLPEngine::Configuration YTDLPEngine::defaultConfiguration()
{
    // The engine directory is placed under Paths::applicationSupport(), installation draws on
    // packagedProgramCandidates(), and the clock is the system clock.
    return {Paths::applicationSupport() + QStringLiteral("/Engine"), &packagedProgramCandidates, &systemClock};
}

// The list is in preference order; installCopy takes its first executable entry.
QStringList YTDLPEngine::packagedProgramCandidates()
{
    QStringList candidates;
    const QString resources = Paths::resourceDir();
    // An empty resource directory is skipped instead of producing the bare path "/yt-dlp".
    if (!resources.isEmpty())
        candidates.append(resources + QStringLiteral("/yt-dlp"));
    // cleanPath folds away the "..", so an application in /opt/app/bin gives the candidate
    // /opt/app/Contents/Resources/yt-dlp.
    const QString prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    candidates.append(prefix + QStringLiteral("/Contents/Resources/yt-dlp"));
    candidates.append(QDir::currentPath() + QStringLiteral("/Resources/yt-dlp"));
    return candidates;
}

double YTDLPEngine::systemClock()
{
    // Milliseconds become fractional seconds; for example, 1500 ms gives 1.5.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QCoro::Task<bool> YTDLPEngine::waitForExit(QProcess *process)
{
    // The watch lives in the coroutine frame, so it outlives the co_await as the Awaiter requires.
    ProcessWatch watch(process);
    co_await watch.ended();
    // A process used once keeps the error of a failed start; one that ran reports a crash at most.
    co_return process->error() != QProcess::FailedToStart;
}

YTDLPEngine::YTDLPEngine(Configuration configuration, Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_defaults(defaults)
{
}

QCoro::Task<QString> YTDLPEngine::prepare()
{
    // The engine may be destroyed while the installation runs on a worker thread; the QPointer
    // tells whether it still exists after the resume.
    QPointer<YTDLPEngine> self(this);
    const QString executable = co_await installWritableCopyIfNeeded();
    // A destroyed engine, or one that has already started its update, only returns the path.
    // m_updateTask is never reset, so an engine starts at most one update.
    if (!self || self->m_updateTask)
        co_return executable;
    // A configuration without a clock falls back to the system clock.
    const double now = self->m_configuration.clock ? self->m_configuration.clock() : systemClock();
    const double lastAttempt = self->m_defaults.value(SettingKeys::ytDlpLastBackgroundUpdateAttempt);
    // For example, with the last attempt recorded at 1000 and now at 87400, the difference is
    // 86400 and an update starts; at 87399 it does not.
    if (now - lastAttempt >= updateInterval) {
        // Recorded before the update starts, so that a failed attempt counts as one.
        self->m_defaults.set(SettingKeys::ytDlpLastBackgroundUpdateAttempt, now);
        // backgroundUpdate is static and receives the engine only as a QPointer, so it can tell
        // whether the engine is gone before it emits its signal.
        self->m_updateTask.emplace(backgroundUpdate(executable, self));
    }
    co_return executable;
}

QCoro::Task<QString> YTDLPEngine::installWritableCopyIfNeeded()
{
    // After the first success the path is reused without checking the file, so a copy removed
    // later is not reinstalled by this engine.
    if (!m_preparedPath.isEmpty())
        co_return m_preparedPath;
    QPointer<YTDLPEngine> self(this);
    // An unset packagedPrograms gives no candidates, which leads to missingExecutable unless a
    // copy is already installed.
    const QStringList candidates =
        m_configuration.packagedPrograms ? m_configuration.packagedPrograms() : QStringList();
    // The lambda captures copies and a shared mutex rather than this, so it stays valid if the
    // engine is destroyed meanwhile. Two overlapping prepare() calls both reach this point; the
    // lock makes the second wait and then find the first one's executable copy.
    auto install = [mutex = m_installMutex, directory = m_configuration.engineDirectory, candidates] {
        const std::lock_guard lock(*mutex);
        return installCopy(directory, candidates);
    };
    const QString installed = co_await onWorkerThread(std::move(install));
    // The path is stored only if the engine survived, but it is returned to the caller either way.
    if (self)
        self->m_preparedPath = installed;
    co_return installed;
}

QCoro::Task<> YTDLPEngine::backgroundUpdate(QString executable, QPointer<YTDLPEngine> engine)
{
    // The scratch file sits beside the installed copy, so the final rename stays within one
    // directory.
    const QString scratch = QFileInfo(executable).absolutePath() + QStringLiteral("/.yt-dlp-update");
    bool copied = false;
    bool replaced = false;
    try {
        // Any scratch file left from an earlier attempt is removed first, because copyFile will
        // not create over an existing file.
        auto copy = [executable, scratch] {
            std::error_code ignored;
            fs::remove_all(fsPath(scratch), ignored);
            copyFile(executable, scratch);
            fs::permissions(fsPath(scratch), executablePermissions, fs::perm_options::replace);
            return true;
        };
        // A failed copy is swallowed: the update is optional, and a failure only leads to the
        // cleanup below.
        copied = co_await onWorkerThread(std::move(copy));
    } catch (const std::exception &) {
        copied = false;
    }
    if (copied) {
        // QScopedPointerDeleteLater releases the process through deleteLater(), so it is deleted
        // from the event loop rather than while the coroutine frame is being torn down.
        QScopedPointer<QProcess, QScopedPointerDeleteLater> process(new QProcess);
        // All three standard streams go to the null device, so no unread output piles up while the
        // update runs.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // The scratch copy updates itself, which leaves the installed copy untouched even while
        // another run may be using it.
        process->start(scratch, {QStringLiteral("--update-to"), QStringLiteral("stable@latest")});
        const bool started = co_await waitForExit(process.get());
        // Only a process that started, exited normally and returned status 0 counts as updated; a
        // crash or a non-zero status keeps the old copy.
        if (started && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0) {
            auto replace = [executable, scratch] {
                // rename replaces the directory entry in one step, so a run started through this
                // path gets either the old program or the new one.
                fs::rename(fsPath(scratch), fsPath(executable));
                std::error_code ignored;
                // A failure to set permissions is ignored: the rename has already happened, and
                // the scratch file was made 0755 before it ran.
                fs::permissions(fsPath(executable), executablePermissions, fs::perm_options::replace, ignored);
                return true;
            };
            try {
                replaced = co_await onWorkerThread(std::move(replace));
            } catch (const std::exception &) {
                // The installed copy stays as it was.
            }
        }
    }
    // This is also reached when the copy failed, when the update exited unsuccessfully, or when
    // the rename threw.
    if (!replaced) {
        // A failed attempt leaves no second copy of the engine behind, half-copied or not.
        auto discard = [scratch] {
            std::error_code ignored;
            fs::remove_all(fsPath(scratch), ignored);
            return true;
        };
        // The discard cannot throw, because its only failure goes into the ignored error code.
        co_await onWorkerThread(std::move(discard));
    }
    // The signal is emitted only if the engine still exists, and only after the scratch file has
    // been dealt with.
    if (engine)
        emit engine->backgroundUpdateEnded();
}
