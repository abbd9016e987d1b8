/*
 * Tests `WindowFit`. `fit()` turns a work-area height and a frame height into a window height and
 * minimum, with a fixed maximum of 844. `workAreaHeight()` leaves room for panels when the
 * platform does not subtract them, and `inside()` moves a frame into a work area. A live window
 * given to `setWindow` keeps a width of 390, offers no maximise button and is refitted when it
 * moves to another screen.
 */
#include "ui/WindowFit.h"

#include "TestMain.h"

#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// The window's height on screens of every size, and the window that follows the screen it is on.
class tst_WindowFit : public QObject
{
    Q_OBJECT

private slots:
    void heights_data();
    void heights();
    void workArea_data();
    void workArea();
    void inside_data();
    void inside();
    void followsItsScreen();
};

void tst_WindowFit::heights_data()
{
    // The height is the work area minus the frame, capped at 844: 1050 − 30 gives 844, 874 − 30 is
    // exactly 844, and 873 − 30 is 843. The minimum stays 600 unless the height is lower, as with
    // 560 − 30 = 530. Below half of 844, as with 300 − 30 = 270, both become 422. A zero work area
    // gives the design height.
    QTest::addColumn<int>("workArea");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("minimum");

    QTest::newRow("1920 × 1080 with a panel") << 1050 << 30 << 844 << 600;
    QTest::newRow("just tall enough") << 874 << 30 << 844 << 600;
    QTest::newRow("one pixel short") << 873 << 30 << 843 << 600;
    QTest::newRow("1920 × 1080 at 125 %") << 864 - 32 << 37 << 795 << 600;
    QTest::newRow("2560 × 1600 at 200 %, under a top bar") << 800 - 32 << 37 << 731 << 600;
    QTest::newRow("1366 × 768 under openbox") << 768 << 25 << 743 << 600;
    QTest::newRow("1920 × 1080 at 150 %") << 720 << 37 << 683 << 600;
    QTest::newRow("1280 × 720 with a panel") << 720 - 32 << 30 << 658 << 600;
    QTest::newRow("shorter than the floor: the floor follows") << 560 << 30 << 530 << 530;
    QTest::newRow("no frame") << 700 << 0 << 700 << 600;
    QTest::newRow("a frame reported negative counts as none") << 700 << -10 << 700 << 600;
    QTest::newRow("a screen too small for any window keeps half the design") << 300 << 30 << 422 << 422;
    QTest::newRow("screen not known: the design") << 0 << 30 << 844 << 600;
}

void tst_WindowFit::heights()
{
    QFETCH(int, workArea);
    QFETCH(int, frame);
    QFETCH(int, height);
    QFETCH(int, minimum);
    const WindowFit::Heights fitted = WindowFit::fit(workArea, frame);
    QCOMPARE(fitted.height, height);
    QCOMPARE(fitted.minimum, minimum);
    QCOMPARE(fitted.maximum, 844);
}

void tst_WindowFit::workArea_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("panelsKnown");
    QTest::addColumn<int>("workArea");

    // When panels are not known, 48 pixels are taken off: 1080 gives 1032 and 800 gives 752. The
    // result never drops below 1 except for an unknown 0.
    QTest::newRow("X11 takes the panels out itself") << 1050 << true << 1050;
    QTest::newRow("Wayland: room left for a panel") << 1080 << false << 1032;
    QTest::newRow("2560 × 1600 at 200 % on Wayland") << 800 << false << 752;
    QTest::newRow("not known stays not known") << 0 << false << 0;
    QTest::newRow("a screen smaller than a panel keeps a pixel") << 30 << false << 1;
}

void tst_WindowFit::workArea()
{
    QFETCH(int, available);
    QFETCH(bool, panelsKnown);
    QFETCH(int, workArea);
    QCOMPARE(WindowFit::workAreaHeight(available, panelsKnown), workArea);
}

void tst_WindowFit::inside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("place");

    // The frame moves by as much as it overhangs: 40 + 748 = 788 overhangs 768 by 20, giving y 20,
    // and 1200 + 396 = 1596 gives x 970. When the frame is taller than the area, its top edge goes
    // to the area's top.
    const QRect laptop(0, 0, 1366, 768);
    QTest::newRow("already inside stays") << QRect(100, 20, 396, 748) << laptop << QPoint(100, 20);
    QTest::newRow("below the bottom edge: up") << QRect(100, 40, 396, 748) << laptop << QPoint(100, 20);
    QTest::newRow("past the right edge: left") << QRect(1200, 0, 396, 700) << laptop << QPoint(970, 0);
    QTest::newRow("above and left of the area: into it") << QRect(-5, -30, 396, 700) << QRect(0, 32, 1366, 736)
                                                        << QPoint(0, 32);
    QTest::newRow("larger than the area: its top-left corner inside") << QRect(50, 50, 396, 900) << laptop
                                                                      << QPoint(50, 0);
    QTest::newRow("on a second screen") << QRect(1950, 100, 396, 700) << QRect(1920, 0, 1366, 768)
                                        << QPoint(1950, 68);
}

void tst_WindowFit::inside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, workArea);
    QFETCH(QPoint, place);
    QCOMPARE(WindowFit::inside(frame, workArea), place);
}

// Offscreen, the tests' screens are 1920 × 1080 (the first a window opens on) and, beside it, 1366 × 768.
void tst_WindowFit::followsItsScreen()
{
    // Finds a screen by its name, or returns null when no screen has it.
    const auto screen = [](const QString &name) -> QScreen * {
        for (QScreen *screen : QGuiApplication::screens())
            if (screen->name() == name)
                return screen;
        return nullptr;
    };
    QScreen *tall = screen(QStringLiteral("Desktop"));
    QScreen *laptop = screen(QStringLiteral("Laptop"));
    QVERIFY(tall && laptop);
    QCOMPARE(QGuiApplication::primaryScreen(), tall);
    QCOMPARE(laptop->availableGeometry().height(), 768);

    QQuickWindow window;
    window.setScreen(tall);
    WindowFit fit;
    fit.setWindow(&window);
    // On the 1080-tall screen the height reaches the 844 cap, and width is pinned at 390 for size,
    // minimum and maximum.
    QCOMPARE(window.size(), QSize(390, 844));
    QCOMPARE(window.minimumSize(), QSize(390, 600));
    QCOMPARE(window.maximumSize(), QSize(390, 844));
    // Nothing offers to maximise a window that cannot grow.
    QVERIFY(!(window.flags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.flags() & Qt::WindowCloseButtonHint);
    QVERIFY(window.flags() & Qt::WindowMinimizeButtonHint);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frame margins are read after a frame has been swapped, once the window is shown and
    // decorated.
    QSignalSpy framed(&window, &QQuickWindow::frameSwapped);
    QVERIFY(framed.wait());
    const QMargins frame = window.frameMargins();
    // Put where it does not fit, it comes back inside the screen's work area once framed.
    window.setFramePosition(QPoint(tall->geometry().x() + 100, tall->geometry().bottom() - 100));
    window.setScreen(laptop);
    // On the laptop the height becomes its 768-pixel work area minus the frame's top and bottom
    // margins. The QTRY checks retry while the refit is pending.
    QTRY_COMPARE(window.height(), 768 - frame.top() - frame.bottom());
    QCOMPARE(window.width(), 390);
    QTRY_VERIFY2(laptop->availableGeometry().contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3×%4").arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));

    // Maximised from a title bar that still offers it, it keeps its size.
    window.setWindowStates(Qt::WindowMaximized);
    // Maximising is undone and the fitted size kept.
    QTRY_VERIFY(!(window.windowStates() & Qt::WindowMaximized));
    QTRY_COMPARE(window.size(), QSize(390, 768 - frame.top() - frame.bottom()));

    // The user makes it shorter; it stays so.
    window.resize(390, 640);
    QTRY_COMPARE(window.height(), 640);
    // After a short wait the height is checked again, so a late refit that overrode the user's
    // resize would fail here.
    QTest::qWait(50);
    QCOMPARE(window.height(), 640);

    window.setScreen(tall);
    // Back on the tall screen, the height returns to the 844 cap even after the user's shortening.
    QTRY_COMPARE(window.height(), 844);
}

ZZ_GUI_TEST_MAIN(tst_WindowFit)
#include "tst_WindowFit.moc"
