#include "WaitUntil.h"
#include "AudioFixtures.h"
#include "IsolatedEnvironment.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "playback/MediaEngine.h"
#include "playback/PlayerEqualizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

// How soon a catalog song sounds after a click: from play() to the first position above 0 reported by the
// media engine, for a song whose stream is already in the cache and is served with its headers from
// 127.0.0.1. The reference is the bare media engine loading and playing the same address.
// A third side, the media engine with the player's equalizer chain before its sink, shows how much of the
// difference that chain makes.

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

// A sound that has not begun within this never will.
constexpr qint64 limitMs = 10000;

// One start of `song` on the player, in milliseconds, or -1 when it did not sound on the media engine.
double playerStart(PlayerHarness &harness, const Track &song, const ResolvedAudioStream &stream)
{
    MusicPlayer &player = *harness.player;
    // Kept fresh in the cache, so that no yt-dlp run takes part.
    harness.cache().store(stream, *song.cloudID);
    QElapsedTimer clock;
    clock.start();
    player.play(song, {song});
    double ms = millisecondsUntil(clock, [&] { return harness.media->currentTime() > 0; }, limitMs);
    if (player.isYouTubePlayback())
        ms = -1;
    player.stop();
    // Both sides start the next round from an engine with nothing loaded.
    harness.media->unload();
    return ms;
}

// One start of `url` on a bare media engine, in milliseconds, or -1.
double engineStart(MediaEngine &engine, const QUrl &url)
{
    QElapsedTimer clock;
    clock.start();
    engine.load(url, Setup::headers());
    engine.play();
    const double ms = millisecondsUntil(clock, [&] { return engine.currentTime() > 0; }, limitMs);
    engine.unload();
    return ms;
}

const char *formatName(Format format)
{
    switch (format) {
    case Format::Wav:
        return "wav";
    case Format::WebmOpus:
        return "webm/opus";
    case Format::M4a:
        return "m4a";
    }
    return "?";
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Samples
{
    std::vector<double> player;
    std::vector<double> engine;
    std::vector<double> ratios;
    std::vector<double> ratiosToMixEngine;
    int failures = 0;
};

} // namespace

// Rounds alternate the engine and the player on each format, so that whatever else the machine does at a
// moment weighs on both sides of a round's ratio alike. Usage: bench_PlayStart [rounds]
int main(int argc, char **argv)
{
    IsolatedEnvironment environment;
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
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
        millisecondsUntil(clock, [&] { return warmUp.currentTime() > 0; }, limitMs);
    }

    PlayerHarness harness;
    MediaEngine engine;
    // Where the difference lies: the same engine with the player's equalizer chain before its sink.
    MediaEngine mixEngine;
    mixEngine.setAudioSinkFactory([](GstElement *sink) { return PlayerEqualizer::makeEqualizerSinkBin(sink); });
    const Track song = PlayerHarness::catalogTrack(QStringLiteral("BenchSong01"), QStringLiteral("Bench"));
    const std::array<Format, 3> formats{Format::Wav, Format::WebmOpus, Format::M4a};
    std::map<Format, Samples> samples;
    for (int round = 0; round < rounds; ++round) {
        for (const Format format : formats) {
            const QUrl url = fixtures.urls.at(int(format));
            const ResolvedAudioStream stream{url, 30.0, Setup::headers()};
            double player = -1;
            double bare = -1;
            double mix = -1;
            if (round % 2 == 0) {
                bare = engineStart(engine, url);
                mix = engineStart(mixEngine, url);
                player = playerStart(harness, song, stream);
            } else {
                player = playerStart(harness, song, stream);
                mix = engineStart(mixEngine, url);
                bare = engineStart(engine, url);
            }
            Samples &s = samples[format];
            if (player < 0 || bare <= 0 || mix <= 0) {
                ++s.failures;
                continue;
            }
            s.player.push_back(player);
            s.engine.push_back(bare);
            s.ratios.push_back(player / bare);
            s.ratiosToMixEngine.push_back(player / mix);
        }
    }

    std::cout << std::fixed;
    for (const Format format : formats) {
        const Samples &s = samples[format];
        std::cout << std::setprecision(1) << "play start, " << formatName(format) << ", " << s.ratios.size()
                  << " rounds: player median " << median(s.player) << " ms (goal 150 ms or less), bare media engine median "
                  << median(s.engine) << " ms, median of per-round ratios " << std::setprecision(2) << median(s.ratios)
                  << " (goal 1.2 or less); to the engine with the player's equalizer sink " << median(s.ratiosToMixEngine);
        if (s.failures > 0)
            std::cout << "; " << s.failures << " rounds did not start";
        std::cout << std::endl;
    }
    return 0;
}
