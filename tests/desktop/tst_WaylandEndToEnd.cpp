#include "DesktopSession.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace {

// From the client's own protocol log (WAYLAND_DEBUG): the program's window is up once the surface it gave the
// "ZeduZizuz" toplevel role, after acknowledging the compositor's first configure, has a buffer attached.
bool windowShown(const QByteArray &log)
{
    const QString text = QString::fromUtf8(log);
    const QRegularExpressionMatch role = QRegularExpression(
        QStringLiteral(R"(-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))")).match(text);
    if (!role.hasMatch() || !text.contains(QStringLiteral(".set_title(\"ZeduZizuz\")")))
        return false;
    const qsizetype acknowledged = text.indexOf(QStringLiteral("-> xdg_surface@%1.ack_configure(").arg(role.captured(1)));
    return acknowledged >= 0
           && text.indexOf(QStringLiteral("-> wl_surface@%1.attach(wl_buffer@").arg(role.captured(2)), acknowledged) >= 0;
}

} // namespace

// The real program natively on Wayland, under a headless weston: its window comes up, and SIGTERM ends it as
// closing the window does, with status 0.
class tst_WaylandEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsAndEnds();

private:
    QProcess m_compositor;
    DesktopSession m_desktop;
    QString m_socket;
};

void tst_WaylandEndToEnd::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        QFAIL("weston is missing (scripts/setup installs it)");
    // The compositor's socket where the program looks for it, in its own runtime folder.
    QVERIFY(QDir().mkpath(m_desktop.runtimeDir()));
    QFile::setPermissions(m_desktop.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_socket = QStringLiteral("zeduzizuz-test-%1").arg(::getpid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_desktop.runtimeDir());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_compositor.setProcessEnvironment(environment);
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    m_compositor.setStandardOutputFile(m_desktop.home() + QStringLiteral("/weston.log"));
    m_compositor.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                        QStringLiteral("--no-config"), QStringLiteral("--idle-time=0"), QStringLiteral("--width=1366"),
                        QStringLiteral("--height=768"), QStringLiteral("--socket=") + m_socket});
    QVERIFY2(m_compositor.waitForStarted(), "weston did not start");
    ZZ_TRY_VERIFY2_WITH_TIMEOUT(QFile::exists(m_desktop.runtimeDir() + QLatin1Char('/') + m_socket)
                                    || m_compositor.state() == QProcess::NotRunning,
                                "weston opened no socket", 30000);
    QVERIFY2(m_compositor.state() == QProcess::Running, "weston ended at its start");
}

void tst_WaylandEndToEnd::cleanupTestCase()
{
    m_desktop.kill();
    m_compositor.terminate();
    if (!m_compositor.waitForFinished(10000))
        m_compositor.kill();
}

void tst_WaylandEndToEnd::startsAndEnds()
{
    m_desktop.setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_desktop.setVariable(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    // No X server to fall back on.
    m_desktop.setVariable(QStringLiteral("DISPLAY"), QString());
    m_desktop.setVariable(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    m_desktop.captureErrors();
    QVERIFY(m_desktop.start());
    QProcess &program = m_desktop.program();
    ZZ_TRY_VERIFY2_WITH_TIMEOUT(windowShown(m_desktop.errorOutput()) || program.state() == QProcess::NotRunning,
                                "no window came up", 60000);
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended with %1").arg(program.exitCode())));
    // Up: the media controls answer, and it is done with its start.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!m_desktop.playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    QVERIFY(DesktopSession::settles(program.processId()));
    // The compositor hears what the window can be: 390 wide only, no taller than 844.
    const QString log = QString::fromUtf8(m_desktop.errorOutput());
    QVERIFY(log.contains(QRegularExpression(QStringLiteral(R"(-> xdg_toplevel@\d+\.set_max_size\(390, 844\))"))));
    QVERIFY(log.contains(QRegularExpression(QStringLiteral(R"(-> xdg_toplevel@\d+\.set_min_size\(390, \d+\))"))));

    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Natively: Qt found its Wayland plugin.
    QVERIFY(!m_desktop.errorOutput().contains("Could not find the Qt platform plugin"));
}

ZZ_TEST_MAIN(tst_WaylandEndToEnd)
#include "tst_WaylandEndToEnd.moc"
