#include "playback/WebEnginePage.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

// The floors of the desktop benches: a bare 390 × 844 QML window beside a hidden web page, made the way
// the player makes its own, or with --no-web the window alone. Prints "first-frame" once the first frame is
// on screen; then ends when ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME is set, as the player does, or stays up.

int main(int argc, char *argv[])
{
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    const bool web = !(argc > 1 && std::strcmp(argv[1], "--no-web") == 0);
    if (web)
        QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    std::unique_ptr<WebEnginePage> page;
    if (web)
        page = std::make_unique<WebEnginePage>();

    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 390
    height: 844
    visible: true
    color: "black"
}
)");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    const bool exitAfterFirstFrame = qEnvironmentVariableIsSet("ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME");
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [exitAfterFirstFrame, &page] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        if (exitAfterFirstFrame)
            QCoreApplication::exit(0);
        // A page with a document, as the player's hidden page has one after its first frame: only then
        // does the engine start its renderer.
        else if (page)
            page->setHtml(QStringLiteral("<!doctype html><html><body></body></html>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return QGuiApplication::exec();
}
