#include "CatalogReplies.h"
#include "DesktopSession.h"
#include "PromptTry.h"
#include "TestMain.h"
#include "ui/RendererChoice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

const QString videoID = QStringLiteral("aB3_dE5-gH7");
const QString title = QStringLiteral("Cielito lindo");

enum class Ending { WindowManagerClose, Terminate, Interrupt };

// Every process below `root`, with its command line.
QMap<qint64, QString> descendants(qint64 root)
{
    QMultiMap<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the command's closing parenthesis: state, then the parent's id.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    QMap<qint64, QString> found;
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        for (const qint64 child : children.values(pending.takeFirst())) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child));
            found.insert(child, cmdline.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' '))
                                                                  : QString());
            pending.append(child);
        }
    }
    return found;
}

// Still running: a process that ended and was handed to this test (it reaps orphans) is collected here.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z") {
        ::waitpid(pid_t(pid), nullptr, WNOHANG);
        return false;
    }
    return true;
}

// The files the process has mapped, as /proc lists them.
QByteArray mapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// The web engine's libraries and the module that brings them.
const char *const webEngineLibraries[] = {"libQt6WebEngineCore", "libQt6WebChannel", "libQt6Positioning",
                                          "zeduzizuz-webengine"};

QString mapState(const QString &window)
{
    const QString info = DesktopSession::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const qsizetype at = info.indexOf(QStringLiteral("Map State: "));
    return at < 0 ? QString() : info.mid(at + 11).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

Q_DECLARE_METATYPE(Ending)

// The real program under a window manager on the test's X server: how it ends, and what a second start does.
class tst_LifecycleEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endsInOrder_data();
    void endsInOrder();
    void laterStartRaisesTheRunningCopy();
    void startsTheWebEngineOnlyForASongThatNeedsIt();
    void printsNothingAtTheDefaultLogLevel_data();
    void printsNothingAtTheDefaultLogLevel();

private:
    // The program up with its window, the catalog's one song ready to stream after `resolveDelay` seconds;
    // fails the test when it does not come up. With `mappedAtFirstPaint`, what the program had mapped when its
    // window's first frame showed.
    static void startPlayer(DesktopSession &desktop, double resolveDelay, QString &window,
                            QByteArray *mappedAtFirstPaint = nullptr);
    // Home actions, then "Aleatorio" once their popover is drawn: the catalog's song starts. False when
    // the popover did not show.
    static bool shuffle(const QString &window);

    QProcess m_windowManager;
};

void tst_LifecycleEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");
    // What the program leaves behind, once it is gone, is handed here rather than to init.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const QString windowManagerFailure = DesktopSession::startWindowManager(m_windowManager);
    QVERIFY2(windowManagerFailure.isEmpty(), qPrintable(windowManagerFailure));
}

void tst_LifecycleEndToEnd::cleanupTestCase()
{
    m_windowManager.terminate();
    m_windowManager.waitForFinished();
}

void tst_LifecycleEndToEnd::startPlayer(DesktopSession &desktop, double resolveDelay, QString &window,
                                        QByteArray *mappedAtFirstPaint)
{
    using namespace CatalogReplies;
    desktop.catalog().route(QStringLiteral("/youtubei/v1/search"),
                            FakeReply::json(answerWithRows(QJsonArray{listItem(
                                songRow(videoID, title, songSubtitle(QStringLiteral("Mariachi Vargas"), QStringLiteral("UCmariachi")),
                                        {}))})));
    desktop.ytdlp().setStream(videoID, desktop.toneUrl(), 30.0, {}, resolveDelay);
    QVERIFY(desktop.start());
    window = DesktopSession::findWindow();
    QVERIFY2(!window.isEmpty(), "no window");
    if (mappedAtFirstPaint) {
        ZZ_TRY_VERIFY_WITH_TIMEOUT(DesktopSession::isDrawn(window), 30000);
        *mappedAtFirstPaint = mapped(desktop.program().processId());
    }
    // Up: the media controls answer and the home feed asked its three searches.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!desktop.playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).size(), 3, 30000);
}

bool tst_LifecycleEndToEnd::shuffle(const QString &window)
{
    if (!DesktopSession::clickAndWaitForRedraw(window, 320, 806))
        return false;
    DesktopSession::click(window, 250, 742);
    return true;
}

void tst_LifecycleEndToEnd::endsInOrder_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("the window manager closes the window") << Ending::WindowManagerClose;
    QTest::newRow("SIGTERM") << Ending::Terminate;
    QTest::newRow("SIGINT") << Ending::Interrupt;
}

// Ended while a song is being resolved and the web player's engine runs: the same orderly end each way,
// with no process of its own left behind. The engine starts for a first play whose stream fails.
void tst_LifecycleEndToEnd::endsInOrder()
{
    QFETCH(Ending, ending);
    DesktopSession desktop;
    QString window;
    startPlayer(desktop, 300, window);
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = desktop.program().processId();
    QMap<qint64, QString> below;
    const auto runs = [&below](const QString &what) {
        return std::any_of(below.cbegin(), below.cend(), [&what](const QString &line) { return line.contains(what); });
    };
    desktop.ytdlp().setFailure(videoID);
    QVERIFY2(shuffle(window), "the home actions did not open");
    ZZ_TRY_VERIFY_WITH_TIMEOUT((below = descendants(pid), runs(QStringLiteral("QtWebEngineProcess"))), 30000);
    const int failedRuns = desktop.ytdlp().runCount(videoID);
    desktop.ytdlp().setStream(videoID, desktop.toneUrl(), 30.0, {}, 300);
    QVERIFY2(shuffle(window), "the home actions did not open");
    ZZ_TRY_VERIFY_WITH_TIMEOUT(desktop.ytdlp().runCount(videoID) > failedRuns, 30000);
    ZZ_TRY_VERIFY_WITH_TIMEOUT((below = descendants(pid), runs(QStringLiteral("QtWebEngineProcess")) && runs(QStringLiteral("yt-dlp"))),
                             30000);

    switch (ending) {
    case Ending::WindowManagerClose:
        // The first key after the clicks switches the server's input device, which sends the keymap again;
        // openbox re-grabs its keys on that, and under load Alt+F4 can slip past it to the program, which
        // leaves that key to the window manager. The key is pressed again only while the window still shows:
        // a close that reached the program hides it at once.
        for (int press = 0; press < 3 && mapState(window) == QLatin1String("IsViewable"); ++press) {
            DesktopSession::run(QStringLiteral("xdotool"),
                                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
            DesktopSession::run(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
            if (desktop.program().waitForFinished(5000))
                break;
        }
        break;
    case Ending::Terminate:
        ::kill(pid_t(pid), SIGTERM);
        break;
    case Ending::Interrupt:
        ::kill(pid_t(pid), SIGINT);
        break;
    }
    QVERIFY(desktop.program().state() == QProcess::NotRunning || desktop.program().waitForFinished(30000));
    QCOMPARE(desktop.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(desktop.program().exitCode(), 0);
    // Its lock is released only at the end of an orderly shutdown (a crash leaves it: see below).
    QVERIFY(!QFile::exists(desktop.runtimeDir() + QStringLiteral("/zeduzizuz.lock")));

    const auto survivors = [&below] {
        QStringList left;
        for (auto it = below.cbegin(); it != below.cend(); ++it)
            if (running(it.key()))
                left.append(QString::number(it.key()) + QLatin1Char(' ') + it.value());
        return left.join(QLatin1Char('\n'));
    };
    ZZ_TRY_VERIFY2_WITH_TIMEOUT(survivors().isEmpty(), qPrintable(survivors()), 10000);
}

// A second start while the window is minimised brings that window back and ends; after a crash of the
// running copy, a start runs again.
// The web player's engine (a few helper processes, tens of MiB) starts only for a song whose own stream
// fails, not with the window; nor are its libraries (tens of MiB more, and much of the start's work) loaded
// before then.
void tst_LifecycleEndToEnd::startsTheWebEngineOnlyForASongThatNeedsIt()
{
    DesktopSession desktop;
    QString window;
    QByteArray atFirstPaint;
    startPlayer(desktop, 0, window, &atFirstPaint);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(atFirstPaint.contains("libQt6Quick"));
    for (const char *library : webEngineLibraries)
        QVERIFY2(!atFirstPaint.contains(library), library);
    desktop.ytdlp().setFailure(videoID);
    const qint64 pid = desktop.program().processId();
    const auto engineRuns = [pid] {
        const QMap<qint64, QString> below = descendants(pid);
        return std::any_of(below.cbegin(), below.cend(),
                           [](const QString &line) { return line.contains(QStringLiteral("QtWebEngineProcess")); });
    };
    // The window up, its feed loaded and the program idle: the engine would have started by now when made
    // with the window.
    QVERIFY2(DesktopSession::settles(pid), "the program kept busy after its start");
    QVERIFY(!engineRuns());
    const QByteArray settled = mapped(pid);
    for (const char *library : webEngineLibraries)
        QVERIFY2(!settled.contains(library), library);
    // Nor has OpenGL been loaded, where there is no graphics device to draw with: the engine's own start
    // would load it, and the window is drawn in software.
    if (!RendererChoice::hasGraphicsDevice(QStringLiteral("/dev"))) {
        for (const char *driver : {"libGLX_mesa", "_dri.so", "libLLVM", "libEGL_mesa"})
            QVERIFY2(!settled.contains(driver), driver);
    }

    QVERIFY2(shuffle(window), "the home actions did not open");
    ZZ_TRY_VERIFY_WITH_TIMEOUT(engineRuns(), 30000);
    QVERIFY(desktop.ytdlp().runCount(videoID) >= 1);
    // The song plays through the web player, whose engine came with its module.
    ZZ_TRY_COMPARE_WITH_TIMEOUT(desktop.playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
    const QByteArray playing = mapped(pid);
    for (const char *library : webEngineLibraries)
        QVERIFY2(playing.contains(library), library);
    // Nor by the engine's start: with the window drawn in software it draws nothing with OpenGL.
    if (!RendererChoice::hasGraphicsDevice(QStringLiteral("/dev"))) {
        for (const char *driver : {"libGLX_mesa", "_dri.so", "libLLVM", "libEGL_mesa"})
            QVERIFY2(!playing.contains(driver), driver);
    }
}

void tst_LifecycleEndToEnd::laterStartRaisesTheRunningCopy()
{
    DesktopSession desktop;
    QString window;
    startPlayer(desktop, 0, window);
    if (QTest::currentTestFailed())
        return;
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    ZZ_TRY_COMPARE(mapState(window), QStringLiteral("IsUnMapped"));

    QProcess later;
    later.setProcessEnvironment(desktop.environment());
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(QStringLiteral(ZZ_PROGRAM), {});
    const bool ended = later.waitForFinished(30000);
    if (!ended) {
        later.kill();
        later.waitForFinished();
    }
    QVERIFY2(ended, "the second start kept running");
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(mapState(window), QStringLiteral("IsViewable"), 10000);
    QCOMPARE(desktop.program().state(), QProcess::Running);

    // A crash leaves the lock and socket behind; the next start takes them over.
    desktop.program().kill();
    QVERIFY(desktop.program().waitForFinished());
    QVERIFY(QFile::exists(desktop.runtimeDir() + QStringLiteral("/zeduzizuz.lock")));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(mapState(window).isEmpty(), 10000);
    QProcess after;
    after.setProcessEnvironment(desktop.environment());
    after.setProcessChannelMode(QProcess::ForwardedChannels);
    after.start(QStringLiteral(ZZ_PROGRAM), {});
    QVERIFY(after.waitForStarted());
    const QString again = DesktopSession::findWindow();
    const bool stillRunning = after.state() == QProcess::Running;
    after.terminate();
    if (!after.waitForFinished(30000))
        after.kill();
    QVERIFY2(stillRunning, qPrintable(QStringLiteral("the start after the crash ended with %1").arg(after.exitCode())));
    QVERIFY2(!again.isEmpty(), "no window after the crash");
    QCOMPARE(after.exitCode(), 0);
}

// A start and a song played by the web player (its stream fails, and so does the web player, whose embed
// script is at a closed port), ended as the desktop ends it: nothing on standard error but the program's own
// warnings. Rules the user sets still show what they ask for.
void tst_LifecycleEndToEnd::printsNothingAtTheDefaultLogLevel_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("backend"); // QSG_RHI_BACKEND
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("default") << QString() << QString() << QByteArray();
    // The engine's module, loaded late, finds the shared OpenGL context it needs made with the application.
    QTest::newRow("drawn with OpenGL") << QString() << QStringLiteral("opengl") << QByteArray();
    QTest::newRow("the user asks for the web engine's report")
        << QStringLiteral("qt.webenginecontext.info=true") << QString() << QByteArrayLiteral("qt.webenginecontext:");
}

void tst_LifecycleEndToEnd::printsNothingAtTheDefaultLogLevel()
{
    QFETCH(QString, rules);
    QFETCH(QString, backend);
    QFETCH(QByteArray, printed);
    DesktopSession desktop;
    desktop.captureErrors();
    if (!rules.isEmpty())
        desktop.setVariable(QStringLiteral("QT_LOGGING_RULES"), rules);
    if (!backend.isEmpty())
        desktop.setVariable(QStringLiteral("QSG_RHI_BACKEND"), backend);
    QString window;
    startPlayer(desktop, 0, window);
    if (QTest::currentTestFailed())
        return;
    desktop.ytdlp().setFailure(videoID);
    QVERIFY2(shuffle(window), "the home actions did not open");
    ZZ_TRY_COMPARE_WITH_TIMEOUT(desktop.playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
    // Whatever the song set going has run its course before the end.
    QVERIFY2(DesktopSession::settles(desktop.program().processId()), "the program kept busy while playing");
    desktop.program().terminate();
    QVERIFY(desktop.program().waitForFinished(30000));
    const QByteArray errors = desktop.errorOutput();
    // The program's own warnings may stand (the song that failed is logged with its reason); nothing of the
    // libraries' may.
    QByteArray foreign;
    for (const QByteArray &line : errors.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("zeduzizuz."))
            foreign += line + '\n';
    }
    if (printed.isEmpty())
        QVERIFY2(foreign.isEmpty(), errors.constData());
    else
        QVERIFY2(foreign.contains(printed), errors.constData());
}

ZZ_TEST_MAIN(tst_LifecycleEndToEnd)
#include "tst_LifecycleEndToEnd.moc"
