#include "playback/WebEnginePage.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <cstdio>

#include <unistd.h>

// The reference of the start-up bench: a bare 390 × 844 QML window beside a hidden web page, made the way
// the player makes its own. Prints "first-frame" once the first frame is on screen, then ends.

int main(int argc, char *argv[])
{
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    WebEnginePage page;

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
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    return QGuiApplication::exec();
}
