/*
 * Tests YTDLPEngine. The engine installs a packaged yt-dlp program as an executable copy in an
 * engine directory and starts a background self-update at most once per engine, and only once a
 * day has passed since the stored last attempt. Each test builds an engine through makeEngine from
 * a temporary engine directory, a fixed list of candidate paths and a clock read from m_now. It
 * then awaits prepare() and inspects the files and their modes, FakeYtDlp's record of update runs
 * and the last-attempt time kept in Defaults. init stores the current time as that attempt, so no
 * update starts unless a test removes or backdates it. settleWorkers and updateEnded wait for the
 * thread-pool work before its effects are checked.
 */
#include "playback/YTDLPEngine.h"

#include "platform/SettingKeys.h"
#include "AwaitTask.h"
#include "FakeYtDlp.h"
#include "TestMain.h"
#include "platform/Defaults.h"
#include "playback/YTDLPError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <filesystem>

#include <sys/stat.h>

namespace {

// Fixed clock in seconds. Intervals are written against it; for example, now - 86400 is exactly
// one day earlier.
constexpr double now = 1'700'000'000;

int modeOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Masking with 07777 keeps the permission and special bits. A failed stat gives -1, which
    // never equals an expected mode such as 0755.
    return int(info.st_mode & 07777);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields a marker that cannot match any expected contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every update begins, inside prepare(), by copying the engine beside itself on a worker thread. Once the
// workers are idle, an update begun so far shows as that copy, or (past it) as a run of the program.
void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
}

QStringList entriesOf(const QString &directory)
{
    // Hidden entries are listed too, so a leftover .yt-dlp-update scratch copy shows up.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void writeFile(const QString &path, const QByteArray &data, int mode)
{
    // Parent folders are created first, so files can be placed at any depth, such as
    // candidate2/yt-dlp or yt-dlp/inside.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();
    // chmod after writing sets exactly the requested mode, whatever the umask made of it.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// The update may have ended while the test was still awaiting the preparation: a spy's wait() would then
// wait for a second end.
bool updateEnded(QSignalSpy &ended)
{
    // A signal already recorded counts at once; otherwise the spy waits up to ten seconds for one.
    return !ended.isEmpty() || ended.wait(10000);
}

} // namespace

class tst_YTDLPEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstRunInstallsCopyAndStartsUpdate();
    void updateOutcome_data();
    void updateOutcome();
    void updateInterval_data();
    void updateInterval();
    void atMostOneUpdatePerEngine();
    void concurrentPreparesStartOneUpdate();
    void existingCopy_data();
    void existingCopy();
    void packagedProgramSearch_data();
    void packagedProgramSearch();
    void missingProgramIsSearchedAgain();
    void installationFailureIsRetried();
    void defaultLocations_data();
    void defaultLocations();

private:
    std::unique_ptr<YTDLPEngine> makeEngine(const QString &engineDirectory, QStringList candidates);
    // awaitTask runs the coroutine to its end. Exceptions from prepare reach the test, which
    // catches YTDLPError and filesystem_error from it.
    static QString prepare(YTDLPEngine &engine) { return awaitTask(engine.prepare()); }

    FakeYtDlp m_fake;
    Defaults m_defaults{Defaults::applicationFilePath()};
    // Clock the engines read through their configuration. Tests advance it to make time pass for
    // an engine that already exists.
    double m_now = now;
    std::unique_ptr<QTemporaryDir> m_dir;
};

std::unique_ptr<YTDLPEngine> tst_YTDLPEngine::makeEngine(const QString &engineDirectory, QStringList candidates)
{
    // The candidate list is captured by value. The clock captures this, so a later change to m_now
    // is seen by an engine made earlier.
    return std::make_unique<YTDLPEngine>(
        YTDLPEngine::Configuration{engineDirectory, [candidates] { return candidates; }, [this] { return m_now; }},
        m_defaults);
}

void tst_YTDLPEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_now = now;
    m_fake.clearRuns();
    // Exit code 1 is the refused update of updateOutcome, which leaves the installed copy
    // unchanged.
    m_fake.setUpdateExitCode(1);
    // No update unless a test asks for one.
    m_defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, now);
}

void tst_YTDLPEngine::firstRunInstallsCopyAndStartsUpdate()
{
    m_defaults.remove(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name);
    const QString packaged = m_dir->filePath(QStringLiteral("package/yt-dlp"));
    m_fake.writeProgramTo(packaged);
    QCOMPARE(::chmod(QFile::encodeName(packaged).constData(), 0700), 0);
    // None of these nested folders exist yet, so prepare has to create the whole path.
    const QString engineDirectory = m_dir->filePath(QStringLiteral("support/ZeduZizuz/Engine"));
    // Set so the test can see that the update process inherits the environment. It is unset again
    // at the end.
    qputenv("PYTHONIOENCODING", "latin-1");
    auto engine = makeEngine(engineDirectory, {packaged});
    QSignalSpy ended(engine.get(), &YTDLPEngine::backgroundUpdateEnded);

    const QString executable = prepare(*engine);

    QCOMPARE(executable, engineDirectory + QStringLiteral("/yt-dlp"));
    QCOMPARE(contentsOf(executable), m_fake.script());
    QCOMPARE(modeOf(executable), 0755);
    QVERIFY(engine->hasStartedUpdate());
    // The attempt is stamped with the clock when the update starts, before it has ended.
    QCOMPARE(m_defaults.doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name), std::optional(now));

    QVERIFY(updateEnded(ended));
    QCOMPARE(m_fake.updateCount(), 1);
    QCOMPARE(m_fake.updateArguments(), (QStringList{QStringLiteral("--update-to"), QStringLiteral("stable@latest")}));
    // The update runs on the scratch copy beside the engine, not on the installed program itself.
    QCOMPARE(m_fake.updateProgram(), engineDirectory + QStringLiteral("/.yt-dlp-update"));
    // The update inherits the environment as it is.
    QCOMPARE(m_fake.updatePythonIOEncoding(), QStringLiteral("latin-1"));
    qunsetenv("PYTHONIOENCODING");
}

void tst_YTDLPEngine::updateOutcome_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("update succeeds") << 0 << true;
    QTest::newRow("update refused") << 1 << false;
    QTest::newRow("update fails otherwise") << 2 << false;
}

void tst_YTDLPEngine::updateOutcome()
{
    QFETCH(int, exitCode);
    QFETCH(bool, replaced);

    // Two days before now, so the interval has passed and the update runs.
    m_defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, now - 2 * 86400);
    m_fake.setUpdateExitCode(exitCode);
    const QString engineDirectory = m_dir->filePath(QStringLiteral("Engine"));
    auto engine = makeEngine(engineDirectory, {m_fake.program()});
    QSignalSpy ended(engine.get(), &YTDLPEngine::backgroundUpdateEnded);

    const QString executable = prepare(*engine);
    QVERIFY(updateEnded(ended));

    const QString scratch = engineDirectory + QStringLiteral("/.yt-dlp-update");
    QCOMPARE(m_fake.updateProgram(), scratch);
    // Only exit code 0 replaces the installed copy, which then holds the fake's script followed by
    // its update mark, with mode 0755.
    if (replaced) {
        QCOMPARE(contentsOf(executable), m_fake.script() + FakeYtDlp::updateMark());
        QCOMPARE(modeOf(executable), 0755);
    } else {
        QCOMPARE(contentsOf(executable), m_fake.script());
    }
    // Whatever the outcome, no copy of the engine is left beside it.
    QVERIFY(!QFile::exists(scratch));
    QCOMPARE(entriesOf(engineDirectory), QStringList{QFileInfo(executable).fileName()});
    // The attempt counts whatever its outcome.
    QCOMPARE(m_defaults.doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name), std::optional(now));
}

void tst_YTDLPEngine::updateInterval_data()
{
    // An empty optional means no attempt is stored at all.
    QTest::addColumn<std::optional<double>>("lastAttempt");
    QTest::addColumn<bool>("updates");

    QTest::newRow("never attempted") << std::optional<double>() << true;
    // Together with the 86399.5 row, this boundary shows an update is due once the elapsed time
    // reaches 86400 seconds, and not before.
    QTest::newRow("exactly one day ago") << std::optional(now - 86400) << true;
    QTest::newRow("more than a day ago") << std::optional(now - 90000) << true;
    QTest::newRow("just under a day ago") << std::optional(now - 86399.5) << false;
    QTest::newRow("a moment ago") << std::optional(now - 1) << false;
    // A stored time 5000 seconds in the future counts as not yet due.
    QTest::newRow("in the future") << std::optional(now + 5000) << false;
}

void tst_YTDLPEngine::updateInterval()
{
    QFETCH(std::optional<double>, lastAttempt);
    QFETCH(bool, updates);

    if (lastAttempt)
        m_defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, *lastAttempt);
    else
        m_defaults.remove(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name);
    auto engine = makeEngine(m_dir->filePath(QStringLiteral("Engine")), {m_fake.program()});
    QSignalSpy ended(engine.get(), &YTDLPEngine::backgroundUpdateEnded);

    const QString executable = prepare(*engine);

    QCOMPARE(engine->hasStartedUpdate(), updates);
    if (updates) {
        QCOMPARE(m_defaults.doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name), std::optional(now));
        QVERIFY(updateEnded(ended));
        QCOMPARE(m_fake.updateCount(), 1);
    } else {
        // Without an update, the stored time is left exactly as it was.
        QCOMPARE(m_defaults.doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name), lastAttempt);
        // No update may start.
        settleWorkers();
        // A lone executable after the workers settle shows that not even the scratch copy was
        // made.
        QCOMPARE(entriesOf(QFileInfo(executable).absolutePath()), QStringList{QFileInfo(executable).fileName()});
        QCOMPARE(m_fake.updateCount(), 0);
        QCOMPARE(ended.count(), 0);
    }
}

void tst_YTDLPEngine::atMostOneUpdatePerEngine()
{
    m_defaults.remove(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name);
    const QString engineDirectory = m_dir->filePath(QStringLiteral("Engine"));
    auto engine = makeEngine(engineDirectory, {m_fake.program()});
    QSignalSpy ended(engine.get(), &YTDLPEngine::backgroundUpdateEnded);
    prepare(*engine);
    QVERIFY(updateEnded(ended));

    // A day later, in the same process: no second update.
    m_now += 2 * 86400;
    prepare(*engine);
    // No second update may start.
    settleWorkers();
    QCOMPARE(entriesOf(engineDirectory), QStringList{QStringLiteral("yt-dlp")});
    QCOMPARE(m_fake.updateCount(), 1);
    QCOMPARE(ended.count(), 1);
    // The stored time is still now, so the second prepare stamped nothing.
    QCOMPARE(m_defaults.doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name), std::optional(now));

    // A new engine (a new process) updates again.
    auto next = makeEngine(engineDirectory, {m_fake.program()});
    QSignalSpy nextEnded(next.get(), &YTDLPEngine::backgroundUpdateEnded);
    prepare(*next);
    QVERIFY(updateEnded(nextEnded));
    QCOMPARE(m_fake.updateCount(), 2);
    // The new engine stamps the advanced clock, now + 172800.
    QCOMPARE(m_defaults.doubleValue(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name), std::optional(m_now));
}

void tst_YTDLPEngine::concurrentPreparesStartOneUpdate()
{
    m_defaults.remove(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name);
    const QString engineDirectory = m_dir->filePath(QStringLiteral("Engine"));
    auto engine = makeEngine(engineDirectory, {m_fake.program()});
    QSignalSpy ended(engine.get(), &YTDLPEngine::backgroundUpdateEnded);

    // All three tasks exist before any is awaited. They must share one installation and one
    // update.
    QCoro::Task<QString> first = engine->prepare();
    QCoro::Task<QString> second = engine->prepare();
    QCoro::Task<QString> third = engine->prepare();
    const QString executable = engineDirectory + QStringLiteral("/yt-dlp");
    QCOMPARE(awaitTask(std::move(first)), executable);
    QCOMPARE(awaitTask(std::move(second)), executable);
    QCOMPARE(awaitTask(std::move(third)), executable);

    QVERIFY(updateEnded(ended));
    // No second update may follow.
    settleWorkers();
    QCOMPARE(entriesOf(engineDirectory), QStringList{QStringLiteral("yt-dlp")});
    QCOMPARE(ended.count(), 1);
    QCOMPARE(m_fake.updateCount(), 1);
    // The default exit code of 1 refuses the update, so the copy keeps the fake's script.
    QCOMPARE(contentsOf(executable), m_fake.script());
}

void tst_YTDLPEngine::existingCopy_data()
{
    // -1 puts a directory at the executable's path instead of a file.
    QTest::addColumn<int>("mode"); // -1: a folder stands there
    QTest::addColumn<bool>("kept");

    QTest::newRow("a folder") << -1 << false;
    QTest::newRow("executable copy") << 0755 << true;
    QTest::newRow("executable by its owner only") << 0700 << true;
    QTest::newRow("not executable") << 0644 << false;
}

void tst_YTDLPEngine::existingCopy()
{
    QFETCH(int, mode);
    QFETCH(bool, kept);

    const QString engineDirectory = m_dir->filePath(QStringLiteral("Engine"));
    const QString executable = engineDirectory + QStringLiteral("/yt-dlp");
    // These contents differ from the fake's script, so the test can tell whether the copy was kept
    // or replaced.
    const QByteArray existing = "#!/bin/sh\necho an older copy\n";
    if (mode < 0)
        writeFile(executable + QStringLiteral("/inside"), existing, 0755);
    else
        writeFile(executable, existing, mode);
    auto engine = makeEngine(engineDirectory, {m_fake.program()});

    QCOMPARE(prepare(*engine), executable);

    // An existing file is kept with its own mode only when it is executable (0755 or 0700). A
    // non-executable file or a directory is replaced by the packaged program with mode 0755.
    QCOMPARE(contentsOf(executable), kept ? existing : m_fake.script());
    QCOMPARE(modeOf(executable), kept ? mode : 0755);
}

void tst_YTDLPEngine::packagedProgramSearch_data()
{
    // Each candidate: "x" executable file, "r" a file that is not executable, "d" an executable
    // directory, "-" nothing.
    QTest::addColumn<QString>("candidates");
    // Index of the candidate whose contents must end up installed.
    QTest::addColumn<int>("chosen"); // -1: none

    QTest::newRow("first of three") << QStringLiteral("xxx") << 0;
    QTest::newRow("second when the first is missing") << QStringLiteral("-xx") << 1;
    QTest::newRow("third only") << QStringLiteral("--x") << 2;
    QTest::newRow("not executable skipped") << QStringLiteral("rrx") << 2;
    QTest::newRow("directory skipped") << QStringLiteral("dx-") << 1;
    QTest::newRow("none") << QStringLiteral("---") << -1;
    QTest::newRow("none executable") << QStringLiteral("rdr") << -1;
}

void tst_YTDLPEngine::packagedProgramSearch()
{
    QFETCH(QString, candidates);
    QFETCH(int, chosen);

    QStringList paths;
    QList<QByteArray> contents;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString path = m_dir->filePath(QStringLiteral("candidate%1/yt-dlp").arg(i));
        // Appending the index gives each candidate distinct contents, so the installed copy shows
        // which one was chosen.
        const QByteArray content = m_fake.script() + "# candidate " + QByteArray::number(i) + '\n';
        paths.append(path);
        contents.append(content);
        // '-' falls through to default and creates nothing at that path.
        switch (candidates.at(i).toLatin1()) {
        case 'x':
            writeFile(path, content, 0755);
            break;
        case 'r':
            writeFile(path, content, 0644);
            break;
        case 'd':
            QVERIFY(QDir().mkpath(path));
            break;
        default:
            break;
        }
    }
    const QString engineDirectory = m_dir->filePath(QStringLiteral("Engine"));
    auto engine = makeEngine(engineDirectory, paths);

    // With no usable candidate, prepare must throw missingExecutable.
    if (chosen < 0) {
        try {
            prepare(*engine);
            QFAIL("prepare() succeeded without a packaged program");
        } catch (const YTDLPError &error) {
            QCOMPARE(error, YTDLPError::missingExecutable());
            QCOMPARE(error.errorDescription(), QStringLiteral("Falta el motor de reproducción."));
        }
        // A failed search leaves no engine directory behind.
        QVERIFY(!QFile::exists(engineDirectory));
        return;
    }
    const QString executable = prepare(*engine);
    QCOMPARE(contentsOf(executable), contents.at(chosen));
    QCOMPARE(modeOf(executable), 0755);
}

void tst_YTDLPEngine::missingProgramIsSearchedAgain()
{
    const QString packaged = m_dir->filePath(QStringLiteral("package/yt-dlp"));
    auto engine = makeEngine(m_dir->filePath(QStringLiteral("Engine")), {packaged});
    // The failure is not remembered: once the program appears, the same engine searches again and
    // installs it.
    QVERIFY_THROWS_EXCEPTION(YTDLPError, prepare(*engine));

    m_fake.writeProgramTo(packaged);
    QCOMPARE(contentsOf(prepare(*engine)), m_fake.script());
}

void tst_YTDLPEngine::installationFailureIsRetried()
{
    // The engine directory cannot be created while a file stands where its parent should be.
    const QString blocker = m_dir->filePath(QStringLiteral("support"));
    // A plain file at support stops support/Engine from being created, so prepare throws
    // std::filesystem::filesystem_error.
    writeFile(blocker, "not a folder", 0644);
    const QString engineDirectory = blocker + QStringLiteral("/Engine");
    auto engine = makeEngine(engineDirectory, {m_fake.program()});

    QVERIFY_THROWS_EXCEPTION(std::filesystem::filesystem_error, prepare(*engine));

    // With the blocker gone, the same engine retries the installation and succeeds.
    QVERIFY(QFile::remove(blocker));
    const QString executable = prepare(*engine);
    QCOMPARE(executable, engineDirectory + QStringLiteral("/yt-dlp"));
    QCOMPARE(contentsOf(executable), m_fake.script());
}

void tst_YTDLPEngine::defaultLocations_data()
{
    QTest::addColumn<bool>("inResources");
    QTest::addColumn<bool>("inWorkingDirectory");

    QTest::newRow("resource directory") << true << false;
    QTest::newRow("resource directory first") << true << true;
    QTest::newRow("working directory only") << false << true;
}

void tst_YTDLPEngine::defaultLocations()
{
    QFETCH(bool, inResources);
    QFETCH(bool, inWorkingDirectory);

    const QString resources = m_dir->filePath(QStringLiteral("resources"));
    const QString working = m_dir->filePath(QStringLiteral("working"));
    QVERIFY(QDir().mkpath(resources));
    QVERIFY(QDir().mkpath(working));
    if (inResources)
        writeFile(resources + QStringLiteral("/yt-dlp"), m_fake.script() + "# resources\n", 0755);
    if (inWorkingDirectory)
        writeFile(working + QStringLiteral("/Resources/yt-dlp"), m_fake.script() + "# working\n", 0755);

    // The variable and the working directory are saved here and restored below, even if prepare
    // throws.
    const QByteArray savedResources = qgetenv("ZEDUZIZUZ_RESOURCE_DIR");
    const QString savedWorking = QDir::currentPath();
    qputenv("ZEDUZIZUZ_RESOURCE_DIR", QFile::encodeName(resources));
    QVERIFY(QDir::setCurrent(working));
    // In the row where both programs exist, the copy under the resource directory is chosen over
    // working/Resources/yt-dlp.
    YTDLPEngine::Configuration configuration = YTDLPEngine::defaultConfiguration();
    QCOMPARE(configuration.engineDirectory, IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/Engine"));
    // The engine is redirected to the temporary directory so nothing is installed under the
    // isolated data home.
    configuration.engineDirectory = m_dir->filePath(QStringLiteral("Engine"));
    YTDLPEngine engine(configuration, m_defaults);
    QString executable;
    try {
        // Any exception is swallowed so the restoration below always runs. The failure then shows
        // as the "<missing>" contents compared at the end.
        executable = prepare(engine);
    } catch (...) {
    }
    qputenv("ZEDUZIZUZ_RESOURCE_DIR", savedResources);
    QVERIFY(QDir::setCurrent(savedWorking));

    QCOMPARE(contentsOf(executable), m_fake.script() + (inResources ? "# resources\n" : "# working\n"));
}

ZZ_TEST_MAIN(tst_YTDLPEngine)
#include "tst_YTDLPEngine.moc"
