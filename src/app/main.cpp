#include "app/FennFont.h"
#include "app/ZeduZizuzApp.h"

#include <QColor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    QtWebEngineQuick::initialize();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZeduZizuz"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZeduZizuz"));

    const ZeduZizuzApp zeduzizuz;
    // After every store exists.
    FennFont::registerBrandFont();

    QQuickWindow window;
    window.setTitle(QStringLiteral("ZeduZizuz"));
    window.setColor(QColor(0x0A, 0x0A, 0x0C));
    window.resize(390, 844);
    window.show();

    return QGuiApplication::exec();
}
