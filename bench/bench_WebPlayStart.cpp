#include "Daemon.h"
#include "Median.h"
#include "WaitUntil.h"
#include "FakeHttpServer.h"
#include "FakeIframeApi.h"
#include "IsolatedEnvironment.h"
#include "LoopbackNamespace.h"
#include "PlayerHarness.h"
#include "platform/DeferredWebPage.h"
#include "platform/WebPagePlugin.h"
#include "ui/RendererChoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPluginLoader>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How long a song that needs the web player takes to sound, now that the web engine is a module loaded by the
// first such song. Each side of a round is a fresh process, made as the program makes its player: the real
// stores, the real resolution path (a yt-dlp that fails at once), the web engine's module beside the programs,
// and a loopback web player page whose clock runs from its video's start. "Sounding" is what the program
// sees: the player playing the web video at a position above 0.
//   cold     the first web song with nothing of the engine loaded (the program's start today), then a second
//   linked   the first web song with the module's libraries loaded before the clock, as when they were linked
// The cold side also times the module's load and the engine's start (its first page) on their own. The goal
// bounds what the first web song pays that the program's start once paid: their sum is the bound's strict
// reading (the engine started with the first song already), the difference between the sides' first songs
// the growth as the song sees it.
// Rounds alternate which side goes first; every process runs on a private X server, in a network namespace of
// its own with only loopback.
//
// Usage: bench_WebPlayStart [rounds]   (7 by default)

using namespace std::chrono_literals;

namespace {

constexpr double goalMs = 300;

// The page's video position runs in real time while it plays, from 0 at each load.
const QByteArray runningClock = R"JS(
(function () {
  var fake = window.fakeYT;
  var last = performance.now();
  setInterval(function () {
    var now = performance.now();
    if (fake.state === 1) {
      fake.time += (now - last) / 1000;
    }
    last = now;
  }, 10);
})();
)JS";

// A song that has not begun within this never will: the web engine's first start included.
constexpr qint64 limitMs = 30000;

double sinceMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// From play() to the web video sounding, in milliseconds, or -1.
double timeToAudio(MusicPlayer &player, const Track &song)
{
    QElapsedTimer clock;
    clock.start();
    player.play(song, {song});
    return millisecondsUntil(clock, [&] {
        return player.isYouTubePlayback() && player.isPlaying() && player.position() > 0;
    }, limitMs);
}

// One side of a round, in this process; prints its figures as "name=ms" on one line.
int runSide(int argc, char **argv, bool linked)
{
    IsolatedEnvironment environment;
    RendererChoice::chooseBeforeStart();
    QGuiApplication app(argc, argv);
    RendererChoice::chooseAfterStart();
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");

    const QString module = WebPagePlugin::locate(QCoreApplication::applicationDirPath());
    if (module.isEmpty()) {
        std::cerr << "the web engine's module is not built (target zz_webengineplugin)\n";
        return 2;
    }
    FakeHttpServer pages;
    pages.route(QStringLiteral("/iframe_api"),
                {200, {{"Content-Type", "text/javascript"}}, fakeIframeApiScript() + runningClock, 0, false});

    std::map<std::string, double> figures;
    if (linked) {
        QPluginLoader loader(module);
        loader.setLoadHints(QLibrary::PreventUnloadHint);
        if (!loader.load()) {
            std::cerr << qPrintable(loader.errorString()) << '\n';
            return 2;
        }
    }
    // The program's factory, in two timed steps: the module (a no-op once loaded), then its first page.
    auto *page = new DeferredWebPage([&]() -> WebPage * {
        QElapsedTimer clock;
        clock.start();
        QPluginLoader loader(module);
        loader.setLoadHints(QLibrary::PreventUnloadHint);
        loader.load();
        figures["load"] = sinceMs(clock);
        clock.restart();
        WebPage *made = WebPagePlugin::createPage(module);
        figures["engine"] = sinceMs(clock);
        return made;
    });

    PlayerHarness::Options options;
    options.page = page;
    options.config.webPlayerOrigin = pages.origin();
    options.config.embedOrigin = pages.origin();
    // The program reads its page every 500 ms, which adds the same wait, up to that, to every song alike;
    // reading it often keeps that wait out of the figures.
    options.pollInterval = 20ms;
    PlayerHarness harness(options);
    MusicPlayer &player = *harness.player;

    figures["first"] = timeToAudio(player, PlayerHarness::catalogTrack(QStringLiteral("wpFirst0001"), QStringLiteral("Uno")));
    if (!linked) {
        player.stop();
        // The next video starts from a paused page at 0, so that no report of the first one counts for it.
        bool reset = false;
        harness.youtube->webView()->runJavaScript(QStringLiteral("fakeYT.state = 2; fakeYT.time = 0; true"),
                                                  [&](const QVariant &) { reset = true; });
        QElapsedTimer clock;
        clock.start();
        millisecondsUntil(clock, [&] { return reset; }, limitMs);
        figures["second"] =
            timeToAudio(player, PlayerHarness::catalogTrack(QStringLiteral("wpSecond002"), QStringLiteral("Dos")));
    }
    for (const auto &[name, ms] : figures)
        std::cout << name << '=' << ms << ' ';
    std::cout << std::endl;
    return 0;
}

// One side in a process of its own; its figures, or nothing when it failed.
std::optional<std::map<std::string, double>> side(const QString &display, bool linked)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The program's own choice of renderer is part of what is measured.
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    LoopbackNamespace::applyTo(process);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--side"), linked ? QStringLiteral("linked") : QStringLiteral("cold")});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::cerr << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    std::map<std::string, double> figures;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray &field : lines.last().split(' ')) {
        const QList<QByteArray> pair = field.split('=');
        if (pair.size() == 2)
            figures[pair.at(0).toStdString()] = pair.at(1).toDouble();
    }
    // A song that never sounded, or a figure missing, is a failed side.
    const std::vector<std::string> expected =
        linked ? std::vector<std::string>{"first"} : std::vector<std::string>{"first", "second", "load", "engine"};
    for (const std::string &name : expected) {
        if (!figures.count(name) || figures[name] < 0)
            return std::nullopt;
    }
    return figures;
}

// One line of the table; a measure with a goal says whether it was met.
void row(const char *measure, double ms, std::optional<bool> met = std::nullopt)
{
    std::cout << "| " << std::left << std::setw(58) << measure << " | " << std::right << std::setw(7) << ms << " ms | "
              << (met ? "≤ 300 ms | " : "         | ") << (met ? (*met ? "met   " : "missed") : "      ") << " |" << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::string(argv[1]) == "--side")
        return runSide(argc, argv, std::string(argv[2]) == "linked");

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (!LoopbackNamespace::available()) {
        std::cerr << "no network namespace can be made here: nothing is started\n";
        return 1;
    }
    // A private X server, as a user's desktop without a graphics device: the program draws in software there.
    Daemon x;
    if (!x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")})) {
        std::cerr << "cannot start Xvfb\n";
        return 1;
    }

    const QString display = QLatin1Char(':') + x.firstLine;

    std::map<std::string, std::vector<double>> cold;
    std::vector<double> linkedFirst;
    std::vector<double> differences;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        std::optional<std::map<std::string, double>> a;
        std::optional<std::map<std::string, double>> b;
        if (round % 2 == 0) {
            a = side(display, false);
            b = side(display, true);
        } else {
            b = side(display, true);
            a = side(display, false);
        }
        if (!a || !b) {
            ++failures;
            continue;
        }
        for (const auto &[name, ms] : *a)
            cold[name].push_back(ms);
        linkedFirst.push_back(b->at("first"));
        differences.push_back(a->at("first") - b->at("first"));
    }
    if (linkedFirst.empty()) {
        std::cerr << "no round completed\n";
        return 1;
    }

    std::vector<double> startCost;
    for (std::size_t i = 0; i < cold["load"].size(); ++i)
        startCost.push_back(cold["load"][i] + cold["engine"][i]);
    const double growth = medianOf(startCost);
    const double seen = medianOf(differences);

    std::cout << std::fixed << std::setprecision(1);
    std::cout << "Time to audio through the web player, medians of " << linkedFirst.size()
              << " rounds, each side a fresh process:\n"
              << "| " << std::left << std::setw(58) << "measure" << std::right << " |     median | goal     | result |\n"
              << "|---|---|---|---|\n";
    row("first web song, engine's module not loaded (a)", medianOf(cold["first"]));
    row("first web song, module's libraries loaded at start", medianOf(linkedFirst));
    row("second web song, module and engine up (b)", medianOf(cold["second"]));
    row("module load (QPluginLoader)", medianOf(cold["load"]));
    row("engine start (its first page)", medianOf(cold["engine"]));
    row("growth: module load + engine start", growth, growth <= goalMs);
    row("growth seen: (a) less the first song with libraries loaded", seen, seen <= goalMs);
    if (failures > 0)
        std::cout << failures << " rounds did not complete\n";
    return 0;
}
