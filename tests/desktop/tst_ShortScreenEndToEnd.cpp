#include "DesktopSession.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

namespace {

// The client area of the window on the root window, as the X server has it.
QRect geometry(const QString &window)
{
    const QString info = DesktopSession::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto field = [&](const QString &name) {
        const QRegularExpressionMatch match = QRegularExpression(name + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return {field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
            field(QStringLiteral("Width")), field(QStringLiteral("Height"))};
}

// The window manager's frame around it: left, right, top, bottom.
QList<int> frameExtents(const QString &window)
{
    const QString line = DesktopSession::run(QStringLiteral("xprop"),
                                             {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    QList<int> extents;
    const QString values = line.section(QLatin1Char('='), 1);
    for (const QString &value : values.split(QLatin1Char(','), Qt::SkipEmptyParts))
        extents << value.trimmed().toInt();
    return extents;
}

} // namespace

// The real program on a 1366 × 768 screen under openbox, shorter than the window's design: it opens as tall
// as the screen lets it, frame included, with its bottom bar on the screen and working; the window manager
// may make it shorter, down to its floor, never taller than its design.
class tst_ShortScreenEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensInsideTheScreen();
    void followsTheWindowManagersResize();

private:
    QProcess m_windowManager;
    DesktopSession m_desktop;
    QString m_window;
};

void tst_ShortScreenEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");
    const QString screen = DesktopSession::run(QStringLiteral("xdpyinfo"), {});
    QVERIFY2(screen.contains(QStringLiteral("dimensions:    1366x768 pixels")), "the X server's screen is not 1366 × 768");
    const QString windowManagerFailure = DesktopSession::startWindowManager(m_windowManager);
    QVERIFY2(windowManagerFailure.isEmpty(), qPrintable(windowManagerFailure));

    QVERIFY(m_desktop.start());
    m_window = DesktopSession::findWindow();
    QVERIFY2(!m_window.isEmpty(), "no window");
    // Up: the media controls answer, and it is done with its start.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!m_desktop.playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    QVERIFY(DesktopSession::settles(m_desktop.program().processId()));
}

void tst_ShortScreenEndToEnd::cleanupTestCase()
{
    m_desktop.stop();
    m_windowManager.terminate();
    m_windowManager.waitForFinished();
}

void tst_ShortScreenEndToEnd::opensInsideTheScreen()
{
    const QRect screen(0, 0, 1366, 768);
    QList<int> frame;
    ZZ_TRY_COMPARE_WITH_TIMEOUT((frame = frameExtents(m_window)).size(), 4, 10000);
    // Framed and placed: the window fills the screen's height, frame included, and lies inside it.
    QRect client;
    const auto framed = [&] {
        client = geometry(m_window);
        return client.adjusted(-frame[0], -frame[2], frame[1], frame[3]);
    };
    ZZ_TRY_VERIFY2_WITH_TIMEOUT(screen.contains(framed()),
                                qPrintable(QStringLiteral("frame at %1,%2 %3×%4")
                                               .arg(framed().x()).arg(framed().y()).arg(framed().width()).arg(framed().height())),
                                10000);
    QCOMPARE(client.width(), 390);
    QCOMPARE(client.height(), 768 - frame[2] - frame[3]);
    QVERIFY(DesktopSession::waitForStill(m_window));
    QVERIFY(QFile::exists(DesktopSession::capture(m_window, QStringLiteral("EndToEnd-1366x768"))));

    // The bar at the window's foot answers: its home-actions button (at its right end, 38 above the foot)
    // opens its popover; a click outside it closes it again.
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QVERIFY2(DesktopSession::clickAndWaitForRedraw(m_window, 320, client.height() - 38), "the bar's button did not answer");
    QVERIFY(QFile::exists(DesktopSession::capture(m_window, QStringLiteral("EndToEnd-1366x768-homeActions"))));
    const QByteArray open = DesktopSession::picture(m_window);
    DesktopSession::click(m_window, 195, 60);
    QVERIFY2(DesktopSession::waitForRedraw(m_window, open), "the popover stayed");
}

// The window manager resizes the window as the user would with its frame: shorter is taken, down to the floor.
void tst_ShortScreenEndToEnd::followsTheWindowManagersResize()
{
    const auto resize = [&](int height) {
        DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), m_window, QStringLiteral("390"),
                                                        QString::number(height)});
    };
    resize(700);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(geometry(m_window).height(), 700, 10000);
    QVERIFY(DesktopSession::waitForStill(m_window));
    QVERIFY(QFile::exists(DesktopSession::capture(m_window, QStringLiteral("EndToEnd-1366x768-resized700"))));
    // Below the floor the window manager keeps it at the floor; wider is refused.
    resize(400);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(geometry(m_window).height(), 600, 10000);
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), m_window, QStringLiteral("800"),
                                                    QStringLiteral("640")});
    ZZ_TRY_COMPARE_WITH_TIMEOUT(geometry(m_window).height(), 640, 10000);
    QCOMPARE(geometry(m_window).width(), 390);
}

ZZ_TEST_MAIN(tst_ShortScreenEndToEnd)
#include "tst_ShortScreenEndToEnd.moc"
