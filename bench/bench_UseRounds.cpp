#include "CatalogReplies.h"
#include "FakeHttpServer.h"
#include "ui/FennFont.h"
#include "ui/RendererChoice.h"
#include "session/RootTasks.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"
#include "ui/ViewServices.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

// The player's own window, made in this process as the program makes it, driven through rounds of use by
// its objects: 12 tab switches, the 9 settings pages each opened and closed, a scroll of the settings list.
// Prints the process's private memory (USS) before the first round and after each one, and then how long
// each tab switch took from the click on its button to the next frame on screen. bench_Desktop --use
// runs it on a private X server and bus with an empty home, and gives it the floor's USS to set the first
// round against. Usage: bench_UseRounds [rounds [--floor-uss MiB]]
//
// With --scroll, flicks instead the settings list and the search's results (150 songs, each with a picture
// of its own, from a catalog served here on 127.0.0.1) from top to bottom and back, a number of times, and
// prints for each list the frames shown while it moved and the gaps between them, from the window's
// frameSwapped: at 60 Hz a gap over 50 ms is three frames missed. bench_Desktop --scroll runs it as --use
// runs the rounds. Usage: bench_UseRounds --scroll [passes]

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

// The bar's button for `tab`, among the items drawn in `item`.
QQuickItem *findTabButton(QQuickItem *item, int tab)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName().startsWith(QLatin1String("tab-")) && child->property("modelData").toInt() == tab)
            return child;
        if (QQuickItem *found = findTabButton(child, tab))
            return found;
    }
    return nullptr;
}

struct Driver
{
    QQuickWindow *window = nullptr;
    QObject *rootView = nullptr;
    QObject *tabScreen = nullptr;
    // From each click on a tab's button to the next frame, in ms.
    std::vector<double> switchMs;

    QQuickItem *screen() const { return tabScreen->property("item").value<QQuickItem *>(); }

    bool showTab(int tab)
    {
        rootView->setProperty("tab", tab);
        settle(250);
        return screen() != nullptr;
    }

    // Clicks the tab's button in the bar as a hand would, and counts the time until the next frame.
    bool clickTab(int tab)
    {
        QQuickItem *button = findTabButton(window->contentItem(), tab);
        if (!button)
            return false;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QElapsedTimer clock;
        qint64 frameAt = -1;
        // The frame may be swapped on the render thread.
        std::mutex guard;
        const QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            const std::lock_guard lock(guard);
            if (frameAt < 0)
                frameAt = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        clock.start();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, centre, window->mapToGlobal(centre), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 1000 && [&] { const std::lock_guard lock(guard); return frameAt < 0; }())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(swapped);
        if (frameAt < 0 || rootView->property("tab").toInt() != tab)
            return false;
        switchMs.push_back(double(frameAt) / 1e6);
        settle(250);
        return screen() != nullptr;
    }

    bool round()
    {
        // From the settings tab round through every tab three times, back to settings.
        for (int i = 1; i <= 12; ++i) {
            if (!clickTab((settingsTab + i) % tabs))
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

constexpr int searchTab = 1;
constexpr int resultCount = 150;

// What the scroll of one list showed: the gaps between its frames, the first counted from the flick.
struct ScrollFigures
{
    std::vector<double> gapsMs;

    void print(const char *list) const
    {
        std::vector<double> sorted = gapsMs;
        std::sort(sorted.begin(), sorted.end());
        const auto late = std::count_if(sorted.begin(), sorted.end(), [](double gap) { return gap > 50; });
        const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        std::printf("scroll of %s: %zu frames, gaps > 50 ms: %td, median %.1f ms, p99 %.1f ms, longest %.1f ms\n", list,
                    sorted.size(), late, median, p99, sorted.empty() ? 0.0 : sorted.back());
        std::fflush(stdout);
    }
};

// Runs the event loop, blocked as the program's own is between events, until `signal` of `sender` comes or
// `ms` pass; then the deferred deletions, which only a loop at the outer level would run.
void waitFor(QObject *sender, const char *signal, int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (sender)
        QObject::connect(sender, signal, &loop, SLOT(quit()));
    timer.start(std::max(ms, 0));
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Flicks `list` at a finger's speed to its end and back to its start, one flick after another, `passes`
// times, and adds the gaps between the frames shown while it moved.
bool flickThrough(QQuickWindow *window, QQuickItem *list, int passes, ScrollFigures &figures)
{
    QElapsedTimer clock;
    clock.start();
    // The frame may be swapped on the render thread.
    std::mutex guard;
    std::vector<qint64> frames;
    const QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const std::lock_guard lock(guard);
        frames.push_back(clock.nsecsElapsed());
    }, Qt::DirectConnection);
    const auto moving = [list] { return list->property("moving").toBool(); };
    const auto flick = [&](qreal velocity) {
        {
            const std::lock_guard lock(guard);
            frames.assign(1, clock.nsecsElapsed());
        }
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, velocity));
        QElapsedTimer limit;
        limit.start();
        if (!moving())
            waitFor(list, SIGNAL(movingChanged()), 500);
        while (moving() && limit.elapsed() < 10000)
            waitFor(list, SIGNAL(movingChanged()), int(10000 - limit.elapsed()));
        {
            const std::lock_guard lock(guard);
            for (std::size_t i = 1; i < frames.size(); ++i)
                figures.gapsMs.push_back(double(frames[i] - frames[i - 1]) / 1e6);
        }
        waitFor(nullptr, nullptr, 300);
    };
    bool moved = false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < 50 && !list->property("atYEnd").toBool(); ++i, moved = true)
            flick(-4000);
        for (int i = 0; i < 50 && !list->property("atYBeginning").toBool(); ++i)
            flick(4000);
    }
    QObject::disconnect(swapped);
    return moved;
}

// A cover as the catalog serves one: a 544-pixel JPEG, a different one for each song.
QByteArray cover(int index)
{
    QImage image(544, 544, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 544, 544);
    gradient.setColorAt(0, QColor::fromHsv(index * 37 % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv(index * 53 % 360, 160, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 160, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The catalog the search asks: any search gets the same 150 songs, each with its own cover. It answers
// from a thread of its own, so that serving the covers takes nothing from the window's thread.
struct CatalogThread
{
    QThread thread;
    QObject anchor;
    std::unique_ptr<FakeHttpServer> server;
    QString origin;

    CatalogThread()
    {
        QList<QByteArray> covers;
        for (int i = 0; i < resultCount; ++i)
            covers.append(cover(i));
        anchor.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(&anchor, [this, &covers] {
            server = std::make_unique<FakeHttpServer>();
            origin = server->origin();
            using namespace CatalogReplies;
            QJsonArray rows;
            for (int i = 0; i < resultCount; ++i) {
                const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
                const QString picture = QStringLiteral("/art/%1.jpg").arg(number);
                const QString artistID = QStringLiteral("UCartist%1").arg(number).leftJustified(24, QLatin1Char('0'));
                rows.append(listItem(songRow(QStringLiteral("song000") + number, QStringLiteral("Canción número %1").arg(i),
                                             songSubtitle(QStringLiteral("Intérprete %1").arg(i % 17), artistID),
                                             {origin + picture})));
                server->route(picture, {200, {{"Content-Type", "image/jpeg"}}, covers[i], 0, false});
            }
            server->route(QStringLiteral("/youtubei/v1/search"), FakeReply::json(answerWithRows(rows)));
        }, Qt::BlockingQueuedConnection);
    }

    ~CatalogThread()
    {
        QMetaObject::invokeMethod(&anchor, [this] { server.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

int scroll(Driver &driver, QQuickWindow *window, int passes)
{
    if (!driver.showTab(settingsTab))
        return 1;
    waitFor(nullptr, nullptr, 1000);
    QQuickItem *settingsList = findDescendant(driver.screen(), "QQuickFlickable");
    ScrollFigures settings;
    if (!settingsList || !flickThrough(window, settingsList, passes, settings)) {
        std::cerr << "the settings list did not scroll\n";
        return 1;
    }
    settings.print("the settings list");

    if (!driver.showTab(searchTab))
        return 1;
    auto *search = driver.screen()->findChild<QObject *>(QStringLiteral("searchController"));
    auto *results = driver.screen()->findChild<QQuickItem *>(QStringLiteral("searchResults"));
    if (!search || !results) {
        std::cerr << "the search screen has no results list\n";
        return 1;
    }
    search->setProperty("query", QStringLiteral("luna"));
    auto *songs = search->property("results").value<QAbstractItemModel *>();
    QElapsedTimer limit;
    limit.start();
    // The rows are counted once laid out in the list, which then reaches below the window.
    while (limit.elapsed() < 20000 && (!songs || songs->rowCount() < resultCount || results->property("atYEnd").toBool()))
        waitFor(nullptr, nullptr, 5);
    if (!songs || songs->rowCount() < resultCount) {
        std::cerr << "the search showed no results\n";
        return 1;
    }
    // The first flick as soon as the rows are there, while their covers still arrive, as a hand would.
    ScrollFigures found;
    if (!flickThrough(window, results, passes, found)) {
        std::cerr << "the results did not scroll\n";
        return 1;
    }
    found.print("the search results (150 songs)");
    return 0;
}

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
    // Started as the program starts, so that the figures are the program's.
    RendererChoice::chooseBeforeStart();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZeduZizuz"));
    const bool scrolling = argc > 1 && std::strcmp(argv[1], "--scroll") == 0;
    const int countAt = scrolling ? 2 : 1;
    const int rounds = argc > countAt ? std::max(1, std::atoi(argv[countAt])) : 3;
    // The floor's USS, read by bench_Desktop from the same fields, for the ratio after the first round.
    const double floorUss = argc > countAt + 2 && std::strcmp(argv[countAt + 1], "--floor-uss") == 0
        ? std::atof(argv[countAt + 2])
        : 0;

    // The scroll's catalog, in place of the closed port the bench gives: the window reads its address at start.
    std::unique_ptr<CatalogThread> catalog;
    if (scrolling) {
        catalog = std::make_unique<CatalogThread>();
        qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", catalog->origin.toUtf8());
        qputenv("ZEDUZIZUZ_PREVIEWS_ORIGIN", catalog->origin.toUtf8());
    }

    RendererChoice::chooseAfterStart();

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
    // As the program, once its first frame is on screen.
    QObject::connect(window, &QQuickWindow::frameSwapped, &zeduzizuz, [&zeduzizuz] { zeduzizuz.firstFrameShown(); },
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    zeduzizuz.rootTasks()->start();
    settle(3000);

    Driver driver;
    driver.window = window;
    driver.rootView = window->findChild<QObject *>(QStringLiteral("rootView"));
    driver.tabScreen = window->findChild<QObject *>(QStringLiteral("tabScreen"));
    if (!driver.rootView || !driver.tabScreen || !driver.showTab(settingsTab)) {
        std::cerr << "the root view has no tab screen\n";
        return 1;
    }
    settle(2000);
    if (scrolling)
        return scroll(driver, window, rounds);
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
        std::printf("USS after round %d: %.1f MiB (%+.1f MiB in the round", i, now, now - previous);
        if (i == 1 && floorUss > 0)
            std::printf(", %.1f× the floor's %.1f MiB, goal at most 3.0×)\n", now / floorUss, floorUss);
        else if (i == 1)
            std::printf(")\n");
        else
            std::printf(", goal at most +0.5)\n");
        std::fflush(stdout);
        previous = now;
    }
    std::vector<double> switches = driver.switchMs;
    std::sort(switches.begin(), switches.end());
    if (!switches.empty())
        std::printf("tab switch, click to next frame: median %.1f ms, longest %.1f ms over %zu switches (goal at most 50 ms)\n",
                    switches[switches.size() / 2], switches.back(), switches.size());
    return 0;
}
