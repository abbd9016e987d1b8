#include "app/FennFont.h"
#include "app/RootTasks.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <QCoro/QCoroQml>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

int main(int argc, char *argv[])
{
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    QtWebEngineQuick::initialize();

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZeduZizuz"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZeduZizuz"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ziv.idudavore.dovad"));

    ZeduZizuzApp zeduzizuz;
    // After every store exists.
    FennFont::registerBrandFont();

    App::setInstance(&zeduzizuz);
    QCoro::Qml::registerTypes();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &application,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZeduZizuz/Main.qml")));
    // The root view is up: its background work starts; it ends with the application, before the stores.
    if (!engine.rootObjects().isEmpty())
        zeduzizuz.rootTasks()->start();

    return QGuiApplication::exec();
}
