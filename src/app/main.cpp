#include "ui/FennFont.h"
#include "platform/PacedAnimations.h"
#include "platform/QuitSignals.h"
#include "ui/RendererChoice.h"
#include "session/RootTasks.h"
#include "platform/SingleInstance.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"
#include "ui/ViewServices.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTranslator>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

#include <cstdio>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// Qt's own texts (dialog buttons, file dialogs, errors) in the application's language.
void installQtTranslations(QGuiApplication &application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_es", "qtdeclarative_es"}) {
        auto *translator = new QTranslator(&application);
        if (translator->load(QLatin1String(name), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

// A clean start and a played song print nothing: the web engine's start-up report and Chromium's own log
// stay quiet unless asked for. Rules and flags the user sets come after these and win.
void quietLibraryLogs()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\n"
                                                    "qt.webenginecontext.info=false"));
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", ("--log-level=3 " + flags).trimmed());
}

QQuickWindow *mainWindow(QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

// For the start-up bench: print once the first frame is on screen, then end.
void exitAfterFirstFrame(QQmlApplicationEngine &engine)
{
    QQuickWindow *window = mainWindow(engine);
    if (!window)
        return;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// Work the first frame does not show waits until it is on screen.
void afterFirstFrame(QQmlApplicationEngine &engine, ZeduZizuzApp &zeduzizuz)
{
    QQuickWindow *window = mainWindow(engine);
    if (!window)
        return;
    QObject::connect(window, &QQuickWindow::frameSwapped, &zeduzizuz, [&zeduzizuz] { zeduzizuz.firstFrameShown(); },
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// A later start asked for the window: back from the task bar, in front, with the focus.
void raiseWindow(QQmlApplicationEngine &engine)
{
    QQuickWindow *window = mainWindow(engine);
    if (!window)
        return;
    if (window->visibility() == QWindow::Minimized || window->visibility() == QWindow::Hidden)
        window->showNormal();
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char *argv[])
{
    quietLibraryLogs();
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    // Known before the application starts: then no OpenGL is loaded at all, not even for the web engine.
    RendererChoice::chooseBeforeStart();

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZeduZizuz"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZeduZizuz"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ziv.idudavore.dovad"));
    installQtTranslations(application);

    // One copy per user: two copies would write the same profile.
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    switch (instance.claim()) {
    case SingleInstance::Role::First:
        break;
    case SingleInstance::Role::Other:
        return 0;
    case SingleInstance::Role::Unreachable:
        std::fputs("ZeduZizuz is already running but does not answer\n", stderr);
        return 1;
    }
    // Beside the rest of the start, up to the window's types.
    FennFont::startRegistering();
    // Ended from outside, it ends as when its window is closed.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &application, &QCoreApplication::quit);

    RendererChoice::chooseAfterStart();
    // Tests of the whole program may have its animations end sooner; unset, they keep real time.
    if (const int rate = qEnvironmentVariableIntValue("ZEDUZIZUZ_ANIMATION_RATE"); rate > 1)
        (new PacedAnimations(rate, &application))->install();

    ZeduZizuzApp zeduzizuz;
    ViewServices views(zeduzizuz.defaults(), zeduzizuz.http(), zeduzizuz.serviceConfig());
    App::setInstance(&zeduzizuz, &views);
    QCoro::Qml::registerTypes();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    // The module's files in its subfolders import it by name.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &application,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    const QUrl mainFile(QStringLiteral("qrc:/qt/qml/ZeduZizuz/Main.qml"));
    // The window's types load first, which lays out no text, while the fonts may still be being listed; the
    // brand font is set before the window is made, which finds its types loaded.
    const QQmlComponent types(&engine, mainFile);
    FennFont::registerBrandFont();
    engine.load(mainFile);
    afterFirstFrame(engine, zeduzizuz);
    if (qEnvironmentVariableIsSet("ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME"))
        exitAfterFirstFrame(engine);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &engine, [&engine] { raiseWindow(engine); });
    // The root view is up: its background work starts; it ends with the application, before the stores.
    if (!engine.rootObjects().isEmpty())
        zeduzizuz.rootTasks()->start();

    return QGuiApplication::exec();
}
