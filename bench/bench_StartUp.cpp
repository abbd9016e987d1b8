#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <vector>

// How soon the player shows its window: from starting the zeduzizuz process to its first frame on screen
// (the program prints a line then, when ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME is set, and ends). The reference
// is the bare window bench_BareWindow, measured in the same run. Each program starts with an empty home, so
// nothing of an earlier run is read; each times itself, from its own frameSwapped: bench_Desktop sees both
// from outside. Goal: at most 1.3 × the reference.

namespace {

constexpr int runs = 7;

double firstFrameMs(const QString &program)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // A runtime folder of its own: a run's single-instance lock never meets another's.
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FENN_DISABLE_KEYCHAIN"), QStringLiteral("1"));
    // Every service at a closed port on this machine: the home feed asks its catalog as the window opens, and
    // no run may reach a real service. No backend, as by default: the account stays off.
    for (const char *name : {"ZEDUZIZUZ_CATALOG_ORIGIN", "ZEDUZIZUZ_PREVIEWS_ORIGIN", "ZEDUZIZUZ_LYRICS_ORIGIN",
                             "ZEDUZIZUZ_WEB_PLAYER_ORIGIN", "ZEDUZIZUZ_EMBED_ORIGIN", "ZEDUZIZUZ_CONTRIBUTORS_ORIGIN",
                             "ZEDUZIZUZ_RECOGNITION_URL"})
        environment.insert(QLatin1String(name), QStringLiteral("http://127.0.0.1:9"));
    for (const char *name : {"ZEDUZIZUZ_BACKEND_URL", "ZEDUZIZUZ_RELEASES_URL", "ZEDUZIZUZ_CONTRIBUTORS_REPOSITORY"})
        environment.insert(QLatin1String(name), QString());
    environment.insert(QStringLiteral("ZEDUZIZUZ_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    // GStreamer's plugin registry lives in the cache folder: an empty one is rebuilt (half a second), which a
    // desktop does once, not at every start. The warm-up run fills this one.
    environment.insert(QStringLiteral("GST_REGISTRY"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/bench_StartUp-gst-registry.bin"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("first-frame"))
            break;
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(10000);
    if (process.state() != QProcess::NotRunning)
        process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString player = folder + QStringLiteral("/../src/app/zeduzizuz");
    const QString bare = folder + QStringLiteral("/bench_BareWindow");

    std::vector<double> playerTimes;
    std::vector<double> bareTimes;
    // Alternate, so that both see the same state of the machine's caches.
    firstFrameMs(bare);
    firstFrameMs(player);
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(firstFrameMs(bare));
        playerTimes.push_back(firstFrameMs(player));
    }
    const double playerMs = median(playerTimes);
    const double bareMs = median(bareTimes);
    std::cout << "first frame, median of " << runs << ": zeduzizuz " << playerMs << " ms, bare window " << bareMs
              << " ms, ratio " << playerMs / bareMs << " (goal <= 1.3)\n";
    return 0;
}
