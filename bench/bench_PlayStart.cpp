#include "AudioFixtures.h"
#include "IsolatedEnvironment.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "playback/MediaEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <memory>

// How soon a catalog song sounds after a click: from play() to the first position above 0 reported by the
// media engine, for a song whose stream is already in the cache and is served with its headers from
// 127.0.0.1. The reference is the bare media engine loading and playing the same address.

namespace {

using Format = AudioFixtures::Format;

const QByteArray userAgent = "ZeduZizuzBench/1.0";
const QByteArray tokenName = "X-Zz-Token";
const QByteArray tokenValue = "bench";

struct Setup
{
    QTemporaryDir dir;
    MediaFileServer server;
    std::map<int, QUrl> urls;

    Setup()
    {
        server.requireHeaders({{"User-Agent", userAgent}, {tokenName, tokenValue}});
        for (const Format format : {Format::Wav, Format::WebmOpus, Format::M4a}) {
            const QString name = QStringLiteral("song.") + AudioFixtures::extension(format);
            if (!AudioFixtures::write(dir.filePath(name), format, 30))
                qFatal("cannot write %s", qPrintable(name));
            server.serve(QLatin1Char('/') + name, dir.filePath(name));
            urls[int(format)] = server.url(QLatin1Char('/') + name);
        }
    }

    static QMap<QString, QString> headers()
    {
        return {{QStringLiteral("User-Agent"), QString::fromLatin1(userAgent)},
                {QString::fromLatin1(tokenName), QString::fromLatin1(tokenValue)}};
    }
};

Setup *setup = nullptr;

// Runs the event loop until `sounds` holds; the milliseconds since `clock` started, or -1 after 10 s.
template<typename Predicate>
double millisecondsUntil(const QElapsedTimer &clock, Predicate sounds)
{
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    double elapsed = -1;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (sounds()) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        } else if (clock.elapsed() > 10000) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return elapsed;
}

void playerStart(benchmark::State &state)
{
    const QUrl url = setup->urls.at(int(state.range(0)));
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track song = PlayerHarness::catalogTrack(QStringLiteral("BenchSong01"), QStringLiteral("Bench"));
    const ResolvedAudioStream stream{url, 30.0, Setup::headers()};

    for (auto _ : state) {
        // Kept fresh in the cache, so that no yt-dlp run takes part.
        harness.cache().store(stream, *song.cloudID);
        QElapsedTimer clock;
        clock.start();
        player.play(song, {song});
        const double ms = millisecondsUntil(clock, [&] { return harness.media->currentTime() > 0; });
        if (ms < 0 || player.isYouTubePlayback()) {
            state.SkipWithError("the song did not start on the media engine");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        player.stop();
    }
}

void engineStart(benchmark::State &state)
{
    const QUrl url = setup->urls.at(int(state.range(0)));
    MediaEngine engine;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        engine.load(url, Setup::headers());
        engine.play();
        const double ms = millisecondsUntil(clock, [&] { return engine.currentTime() > 0; });
        if (ms < 0) {
            state.SkipWithError("the item did not start");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        engine.pause();
    }
}

void formats(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgName("format")->Arg(int(Format::Wav))->Arg(int(Format::WebmOpus))->Arg(int(Format::M4a));
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);
}

const char *formatName(int format)
{
    switch (Format(format)) {
    case Format::Wav:
        return "wav";
    case Format::WebmOpus:
        return "webm/opus";
    case Format::M4a:
        return "m4a";
    }
    return "?";
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(engineStart)->Apply(formats);
BENCHMARK(playerStart)->Apply(formats);

int main(int argc, char **argv)
{
    IsolatedEnvironment environment;
    QCoreApplication app(argc, argv);
    // Without a sound card the desktop sink falls back to a synced fakesink anyway.
    if (qEnvironmentVariableIsEmpty("ZEDUZIZUZ_AUDIO_SINK"))
        qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    Setup fixtures;
    setup = &fixtures;
    {
        // Loads GStreamer's plugins once, outside the measurements.
        MediaEngine warmUp;
        warmUp.load(fixtures.urls.at(int(Format::M4a)), Setup::headers());
        warmUp.play();
        QElapsedTimer clock;
        clock.start();
        millisecondsUntil(clock, [&] { return warmUp.currentTime() > 0; });
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::cout << std::fixed << std::setprecision(1);
    for (const Format format : {Format::Wav, Format::WebmOpus, Format::M4a}) {
        const std::string suffix = "/format:" + std::to_string(int(format)) + "/iterations:25/manual_time";
        const auto player = reporter.times.find("playerStart" + suffix);
        const auto engine = reporter.times.find("engineStart" + suffix);
        if (player == reporter.times.end() || engine == reporter.times.end() || engine->second <= 0)
            continue;
        std::cout << "play start, " << formatName(int(format)) << ": player " << player->second << " ms (goal 150 ms or less), bare media engine "
                  << engine->second << " ms, ratio " << std::setprecision(2) << player->second / engine->second
                  << std::setprecision(1) << std::endl;
    }
    return 0;
}
