/*
 * Tests that `YouTubePlaybackHost`, placed in a window's content item, is a 1 × 1 item with no
 * contents. It signals `controllerChanged` only on a real change and drops its controller when
 * that controller is destroyed. The controllers run on `SilentPage`, a web page that loads nothing
 * and never runs script callbacks.
 */
#include "platform/ServiceConfig.h"
#include "platform/WebPage.h"
#include "playback/YouTubePlaybackController.h"
#include "ui/YouTubePlaybackHost.h"

#include "TestMain.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>

namespace {

class SilentPage : public WebPage
{
    Q_OBJECT
public:
    // Both calls are ignored, and the result callback is never invoked.
    void setHtml(const QString &, const QUrl &) override {}
    void runJavaScript(const QString &, ResultCallback) override {}
};

} // namespace

class tst_YouTubePlaybackHost : public QObject
{
    Q_OBJECT

private slots:
    void isOnePixelInTheWindow();
    void forgetsAControllerThatIsGone();
};

void tst_YouTubePlaybackHost::isOnePixelInTheWindow()
{
    QQuickWindow window;
    YouTubePlaybackHost host(window.contentItem());
    YouTubePlaybackController controller(new SilentPage, ServiceConfig(), std::chrono::milliseconds(500));
    QSignalSpy changed(&host, &YouTubePlaybackHost::controllerChanged);

    host.setController(&controller);
    // Setting the same controller a second time emits nothing, so the count stays at 1.
    host.setController(&controller);

    QCOMPARE(changed.size(), 1);
    QCOMPARE(host.controller(), &controller);
    QCOMPARE(host.size(), QSizeF(1, 1));
    QCOMPARE(QSizeF(host.implicitWidth(), host.implicitHeight()), QSizeF(1, 1));
    QCOMPARE(host.window(), &window);
    // Without `ItemHasContents` the item paints nothing of its own.
    QVERIFY(!host.flags().testFlag(QQuickItem::ItemHasContents));
}

void tst_YouTubePlaybackHost::forgetsAControllerThatIsGone()
{
    YouTubePlaybackHost host;
    auto *controller = new YouTubePlaybackController(new SilentPage, ServiceConfig(), std::chrono::milliseconds(500));
    host.setController(controller);
    // The spy is made after the first set, so only the change caused by the deletion is counted.
    QSignalSpy changed(&host, &YouTubePlaybackHost::controllerChanged);

    delete controller;

    // Deleting the controller clears it and signals once. Setting null afterwards changes nothing
    // and so emits nothing.
    QCOMPARE(host.controller(), nullptr);
    QCOMPARE(changed.size(), 1);
    host.setController(nullptr);
    QCOMPARE(changed.size(), 1);
}

ZZ_GUI_TEST_MAIN(tst_YouTubePlaybackHost)
#include "tst_YouTubePlaybackHost.moc"
