#include "ui/FennFont.h"
#include "ui/RendererChoice.h"
#include "session/RootTasks.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"
#include "ui/ViewServices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <QCoro/QCoroQml>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

// The player's own window, made in this process as the program makes it, driven through rounds of use by
// its objects: 12 tab switches, the 9 settings pages each opened and closed, a scroll of the settings list.
// Prints the process's private memory (USS) before the first round and after each one. bench_Desktop --use
// runs it on a private X server and bus with an empty home. Usage: bench_UseRounds [rounds]

namespace {

constexpr int tabs = 4;
constexpr int settingsTab = 3;
constexpr int settingsPages = 9;

// Runs the event loop for `ms`, so that the window renders what changed. processEvents() alone never
// runs deferred deletions, which a running exec() does: without them every screen a tab leaves would stay.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

double ussMiB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    long long kib = 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:") || line.startsWith("Private_Hugetlb:"))
            kib += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return double(kib) / 1024.0;
}

// Evaluates `script` in the scope of `object`, as a binding of that object would; false when it threw.
bool evaluate(QObject *object, const QString &script)
{
    QQmlExpression expression(qmlContext(object), object, script);
    expression.evaluate();
    if (expression.hasError()) {
        std::cerr << qPrintable(expression.error().toString()) << '\n';
        return false;
    }
    return true;
}

QQuickItem *findDescendant(QQuickItem *item, const char *className)
{
    if (!item)
        return nullptr;
    for (QQuickItem *child : item->childItems()) {
        if (child->inherits(className))
            return child;
        if (QQuickItem *found = findDescendant(child, className))
            return found;
    }
    return nullptr;
}

struct Driver
{
    QObject *rootView = nullptr;
    QObject *tabScreen = nullptr;

    QQuickItem *screen() const { return tabScreen->property("item").value<QQuickItem *>(); }

    bool showTab(int tab)
    {
        rootView->setProperty("tab", tab);
        settle(250);
        return screen() != nullptr;
    }

    bool round()
    {
        // From the settings tab round through every tab three times, back to settings.
        for (int i = 1; i <= 12; ++i) {
            if (!showTab((settingsTab + i) % tabs))
                return false;
        }
        QQuickItem *stack = screen();
        if (!stack || stack->objectName() != QLatin1String("SettingsScreen"))
            return false;
        for (int page = 0; page < settingsPages; ++page) {
            if (!evaluate(stack, QStringLiteral("push(pages[%1])").arg(page)))
                return false;
            settle(400);
            if (!evaluate(stack, QStringLiteral("pop()")))
                return false;
            settle(400);
        }
        QQuickItem *list = findDescendant(stack, "QQuickFlickable");
        if (!list)
            return false;
        // Down the list and back, at a finger's flick.
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -4000));
        settle(1500);
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 4000));
        settle(1500);
        return true;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Quiet as the program is: the web engine's start-up report and Chromium's log stay out of the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\nqt.webenginecontext.info=false"));
    if (!qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", ("--log-level=3 " + qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).trimmed());
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZeduZizuz"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    RendererChoice::paceFrames(QGuiApplication::primaryScreen());
    if (RendererChoice::drawInSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    ZeduZizuzApp zeduzizuz;
    FennFont::registerBrandFont();
    ViewServices views(zeduzizuz.defaults(), zeduzizuz.http(), zeduzizuz.serviceConfig());
    App::setInstance(&zeduzizuz, &views);
    QCoro::Qml::registerTypes();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZeduZizuz/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        std::cerr << "the main window did not load\n";
        return 1;
    }
    zeduzizuz.rootTasks()->start();
    settle(3000);

    Driver driver;
    driver.rootView = window->findChild<QObject *>(QStringLiteral("rootView"));
    driver.tabScreen = window->findChild<QObject *>(QStringLiteral("tabScreen"));
    if (!driver.rootView || !driver.tabScreen || !driver.showTab(settingsTab)) {
        std::cerr << "the root view has no tab screen\n";
        return 1;
    }
    settle(2000);
    const double start = ussMiB();
    std::printf("USS before the first round: %.1f MiB\n", start);
    double previous = start;
    for (int i = 1; i <= rounds; ++i) {
        if (!driver.round()) {
            std::cerr << "round " << i << " could not be driven\n";
            return 1;
        }
        settle(2000);
        const double now = ussMiB();
        std::printf("USS after round %d: %.1f MiB (%+.1f MiB in the round, goal at most +2 after the first)\n", i, now,
                    now - previous);
        std::fflush(stdout);
        previous = now;
    }
    return 0;
}
