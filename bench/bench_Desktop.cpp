#include "Daemon.h"
#include "FirstPaintWatch.h"
#include "Median.h"
#include "LoopbackNamespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include <sched.h>
#include <time.h>
#include <unistd.h>

// The desktop program against its floor, in rounds: a bare Qt Quick window with a few texts and rectangles,
// drawn by the renderer the program would choose here (bench_BareWindow). In each round every program starts
// once, with an empty home, on a private X server and D-Bus, in a network namespace of its own with only
// loopback, every service it knows at a closed port on this machine. Each is seen from outside: its window
// mapped and first painted on the X server (FirstPaintWatch), its CPU time until it goes idle, its memory 5 s
// after the start and its CPU time over the 10 s after that, window shown, nothing playing. Ratios are taken
// per round, then their median is printed beside the goals. Where Debian's strawberry is installed, it is
// measured in the same rounds the same way. Everything the bench starts runs on the same few cores.
//
// Usage: bench_Desktop [rounds]           (7 by default)
//        bench_Desktop --use [rounds]     the player's window driven in process through rounds of use
//                                         (bench_UseRounds), private memory after each round against the floor's
//                                         (3 by default)
//        bench_Desktop --scroll [passes]  the same window's lists flicked through and back (3 times by
//                                         default), the gaps between its frames

namespace {

const QString folder()
{
    return QCoreApplication::applicationDirPath();
}

struct ProcessInfo
{
    pid_t parent = 0;
    long long ticks = 0; // user and system time, its own and that of its waited-for children
    long long started = 0; // tells a process from a later one that got its number
};

std::map<pid_t, ProcessInfo> allProcesses()
{
    std::map<pid_t, ProcessInfo> processes;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name may hold spaces and parentheses; the fields follow its last parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 20)
            continue;
        processes[pid] = {pid_t(fields[1].toInt()),
                          fields[11].toLongLong() + fields[12].toLongLong() + fields[13].toLongLong() + fields[14].toLongLong(),
                          fields[19].toLongLong()};
    }
    return processes;
}

// `root` and every process below it, with their times.
std::map<pid_t, ProcessInfo> processTree(pid_t root)
{
    const std::map<pid_t, ProcessInfo> all = allProcesses();
    std::map<pid_t, ProcessInfo> tree;
    if (const auto found = all.find(root); found != all.end())
        tree[root] = found->second;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &[pid, info] : all) {
            if (!tree.contains(pid) && tree.contains(info.parent)) {
                tree[pid] = info;
                grew = true;
            }
        }
    }
    return tree;
}

// The sum of one field of smaps_rollup over `pids`, in MiB.
double rollupMiB(const std::map<pid_t, ProcessInfo> &pids, const QList<QByteArray> &fieldNames)
{
    long long kib = 0;
    for (const auto &[pid, info] : pids) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && fieldNames.contains(line.left(colon)))
                kib += line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return double(kib) / 1024.0;
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QThread::msleep(std::min<qint64>(50, ms - clock.elapsed() + 1));
}

struct Session
{
    QString display;
    QString bus;

    // Each start gets a home of its own, so nothing of an earlier run is read.
    QProcessEnvironment environment(const QTemporaryDir &home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The program's own choice of renderer is part of what is measured.
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("FENN_DISABLE_KEYCHAIN"), QStringLiteral("1"));
        // No run may reach a real service; a closed port fails at once. No backend, as by default.
        for (const char *name : {"ZEDUZIZUZ_CATALOG_ORIGIN", "ZEDUZIZUZ_PREVIEWS_ORIGIN", "ZEDUZIZUZ_LYRICS_ORIGIN",
                                 "ZEDUZIZUZ_WEB_PLAYER_ORIGIN", "ZEDUZIZUZ_EMBED_ORIGIN", "ZEDUZIZUZ_CONTRIBUTORS_ORIGIN",
                                 "ZEDUZIZUZ_RECOGNITION_URL"})
            environment.insert(QLatin1String(name), QStringLiteral("http://127.0.0.1:9"));
        for (const char *name : {"ZEDUZIZUZ_BACKEND_URL", "ZEDUZIZUZ_RELEASES_URL", "ZEDUZIZUZ_CONTRIBUTORS_REPOSITORY"})
            environment.insert(QLatin1String(name), QString());
        environment.insert(QStringLiteral("ZEDUZIZUZ_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        // An empty plugin registry is rebuilt at start, which a desktop does once; the warm-up fills this one.
        environment.insert(QStringLiteral("GST_REGISTRY"), folder() + QStringLiteral("/bench_Desktop-gst-registry.bin"));
        return environment;
    }
};

struct Program
{
    const char *name;
    QString path;
    QStringList arguments;
};

// Ends `process` as a desktop would, then whatever it left behind.
void stop(QProcess &process, const std::map<pid_t, ProcessInfo> &tree)
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
    const std::map<pid_t, ProcessInfo> now = allProcesses();
    for (const auto &[pid, info] : tree) {
        if (const auto left = now.find(pid); left != now.end() && left->second.started == info.started)
            ::kill(pid, SIGKILL);
    }
}

// CPU time of `pids` in ms, all their threads, those that ended too: read from their CPU clocks, to the
// nanosecond, where /proc counts in ticks of 10 ms.
double cpuMs(const std::map<pid_t, ProcessInfo> &pids)
{
    double ms = 0;
    for (const auto &[pid, info] : pids) {
        clockid_t clock = 0;
        timespec time{};
        if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &time) == 0)
            ms += double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
    }
    return ms;
}

// What one start of a program shows, seen from outside; -1 where not seen.
struct StartMeasures
{
    double mappedMs = -1;
    double paintMs = -1;
    double settleCpuMs = -1; // CPU time until it went idle
    bool settled = false;
    double pssMiB = -1; // 5 s after the start
    double ussMiB = -1; // the same moment
    double idleCpuMs = -1; // over the 10 s after that
};

// A process is idle once a quiet span passes in which it uses almost no CPU.
constexpr int quietSpanMs = 500;
constexpr double quietCpuMs = 2;
constexpr int residentAtMs = 5000;
constexpr int idleSpanMs = 10000;

// Starts `program` with an empty home in a network namespace of its own and measures it: when its window
// is mapped and first painted on the X server, its CPU time until it goes idle, its memory 5 s after the start
// and, unless `brief`, its CPU time over the 10 s after that.
StartMeasures measureStart(const Session &session, FirstPaintWatch &watch, const Program &program, bool brief = false)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(session.environment(home));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    LoopbackNamespace::applyTo(process);
    StartMeasures measures;
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, program.arguments);
    if (!process.waitForStarted(10000))
        return measures;
    const pid_t root = pid_t(process.processId());
    // Without an event loop the process's end is noticed only when asked for.
    const auto running = [&process] { return process.state() == QProcess::Running && !process.waitForFinished(0); };
    const FirstPaintWatch::Seen seen = watch.waitForPaint(clock, root, 30000, running);
    measures.mappedMs = seen.mappedMs;
    measures.paintMs = seen.paintedMs;
    std::map<pid_t, ProcessInfo> tree = processTree(root);
    // Idle is looked for from the first paint on: the CPU time at the start of the first quiet span.
    if (measures.paintMs >= 0) {
        std::vector<std::pair<qint64, double>> samples;
        while (running() && clock.elapsed() < residentAtMs) {
            tree = processTree(root);
            const double now = cpuMs(tree);
            samples.emplace_back(clock.elapsed(), now);
            const auto spanStart = std::find_if(samples.begin(), samples.end(), [&samples](const auto &sample) {
                return samples.back().first - sample.first <= quietSpanMs;
            });
            if (spanStart != samples.begin() && samples.back().first - std::prev(spanStart)->first >= quietSpanMs
                && now - std::prev(spanStart)->second < quietCpuMs) {
                measures.settleCpuMs = std::prev(spanStart)->second;
                measures.settled = true;
                break;
            }
            waitMs(20);
        }
        if (!measures.settled && running())
            measures.settleCpuMs = cpuMs(tree);
    }
    waitMs(int(std::max<qint64>(0, residentAtMs - clock.elapsed())));
    if (running()) {
        tree = processTree(root);
        measures.pssMiB = rollupMiB(tree, {"Pss"});
        measures.ussMiB = rollupMiB(tree, {"Private_Clean", "Private_Dirty", "Private_Hugetlb"});
    }
    std::map<pid_t, ProcessInfo> everything = tree;
    if (!brief && running()) {
        const double before = cpuMs(tree);
        waitMs(idleSpanMs);
        const std::map<pid_t, ProcessInfo> after = processTree(root);
        everything.insert(after.begin(), after.end());
        // Processes that came and went in the span are not counted; none is started by a window left alone.
        if (running())
            measures.idleCpuMs = cpuMs(everything) - before;
    }
    stop(process, everything);
    return measures;
}

std::optional<Session> startSession(Daemon &x, Daemon &bus)
{
    // The server picks a free display and writes its number on the descriptor given.
    if (!x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")})) {
        std::cerr << "cannot start Xvfb\n";
        return std::nullopt;
    }
    // A socket in a folder: one in the abstract namespace cannot be reached from another network namespace.
    if (!bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--address=unix:dir=") + QDir::tempPath(),
                                                   QStringLiteral("--print-address=1")})) {
        std::cerr << "cannot start dbus-daemon\n";
        return std::nullopt;
    }
    return Session{QLatin1Char(':') + x.firstLine, bus.firstLine};
}

// The bench and all it starts on the first few cores it may use, every program on the same ones: four, as
// many as a common laptop has, which also leaves the rest of a shared machine to others. Returns their list.
QString pinCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return QStringLiteral("unpinned");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    QStringList names;
    for (int cpu = 0; cpu < CPU_SETSIZE && names.size() < 4; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            names.append(QString::number(cpu));
        }
    }
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0)
        return QStringLiteral("unpinned");
    return names.join(QLatin1Char(','));
}

// The player's window driven in process (bench_UseRounds), in a network namespace of its own like every start.
int useRounds(const Session &session, const QStringList &arguments)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(session.environment(home));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    LoopbackNamespace::applyTo(process);
    process.start(folder() + QStringLiteral("/bench_UseRounds"), arguments);
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished(5000);
        return 1;
    }
    return process.exitCode();
}

struct Row
{
    std::vector<double> values;
    void add(double value)
    {
        if (value >= 0)
            values.push_back(value);
    }
    double median() const { return medianOf(values); }
};

double ratio(double a, double b)
{
    return a >= 0 && b > 0 ? a / b : -1;
}

QString figure(double value, int decimals, const char *unit)
{
    return value < 0 ? QStringLiteral("–") : QString::number(value, 'f', decimals) + QString::fromUtf8(unit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool use = arguments.value(0) == QLatin1String("--use");
    const bool scroll = arguments.value(0) == QLatin1String("--scroll");
    const QString count = arguments.value(use || scroll ? 1 : 0);
    const int rounds = std::max(1, count.isEmpty() ? (use || scroll ? 3 : 7) : count.toInt());
    const QString cores = pinCores();

    if (!LoopbackNamespace::available()) {
        std::cerr << "no network namespace can be made here: nothing is started\n";
        return 1;
    }
    Daemon x;
    Daemon bus;
    const std::optional<Session> session = startSession(x, bus);
    if (!session)
        return 1;
    FirstPaintWatch watch(session->display.toUtf8());
    if (!watch.connected()) {
        std::cerr << "the X server cannot be watched\n";
        return 1;
    }
    const Program zeduzizuz{"zeduzizuz", folder() + QStringLiteral("/../src/app/zeduzizuz"), {}};
    const Program floor{"software floor", folder() + QStringLiteral("/bench_BareWindow"), {}};
    if (scroll)
        return useRounds(*session, {QStringLiteral("--scroll"), QString::number(rounds)});
    if (use) {
        // The floor's private memory as the rounds read the player's: the same fields of smaps_rollup, once it
        // has stood a while; a bare window has nothing to use, so one reading stands for every round.
        measureStart(*session, watch, floor, true);
        Row floorUss;
        for (int i = 0; i < 3; ++i)
            floorUss.add(measureStart(*session, watch, floor, true).ussMiB);
        std::printf("software floor: USS 5 s after start %.1f MiB (median of %zu starts)\n", floorUss.median(),
                    floorUss.values.size());
        std::fflush(stdout);
        return useRounds(*session, {QString::number(rounds), QStringLiteral("--floor-uss"),
                                    QString::number(floorUss.median(), 'f', 2)});
    }

    std::vector<Program> programs{zeduzizuz, floor};
    // The other player is measured only where it is installed.
    const QString strawberryPath = QStandardPaths::findExecutable(QStringLiteral("strawberry"));
    if (!strawberryPath.isEmpty())
        programs.push_back({"strawberry", strawberryPath, {}});

    // Warm the file caches and the plugin registry, outside the rounds.
    for (const Program &program : programs)
        measureStart(*session, watch, program, true);

    struct Measure
    {
        const char *name;
        double StartMeasures::*field;
        int decimals;
        const char *unit;
        const char *goal;
    };
    const std::vector<Measure> measures{
        {"window mapped", &StartMeasures::mappedMs, 0, " ms", "≤ 1.5×"},
        {"first paint", &StartMeasures::paintMs, 0, " ms", "≤ 1.5×"},
        {"CPU to settle", &StartMeasures::settleCpuMs, 0, " ms", "≤ 2.0×"},
        {"PSS 5 s after start", &StartMeasures::pssMiB, 1, " MiB", "≤ 2.0×"},
        {"idle CPU over 10 s", &StartMeasures::idleCpuMs, 1, " ms", "0 ms"},
    };
    std::map<std::string, std::map<std::string, Row>> values; // measure, program
    std::map<std::string, Row> ratios; // measure
    std::map<std::string, int> unsettled; // program: starts that never went idle before the memory was read
    for (int round = 0; round < rounds; ++round) {
        std::map<std::string, StartMeasures> seen;
        // The order turns every round, so that no program always follows the same one.
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const Program &program = programs[(i + std::size_t(round)) % programs.size()];
            seen[program.name] = measureStart(*session, watch, program);
            if (!seen[program.name].settled)
                ++unsettled[program.name];
        }
        for (const Measure &measure : measures) {
            for (const Program &program : programs)
                values[measure.name][program.name].add(seen[program.name].*measure.field);
            ratios[measure.name].add(ratio(seen["zeduzizuz"].*measure.field, seen["software floor"].*measure.field));
        }
        const StartMeasures &player = seen["zeduzizuz"];
        std::cerr << "round " << round + 1 << " of " << rounds << ": zeduzizuz mapped " << player.mappedMs
                  << " ms, painted " << player.paintMs << " ms, CPU to settle " << player.settleCpuMs << " ms, PSS "
                  << player.pssMiB << " MiB; floor painted " << seen["software floor"].paintMs << " ms\n";
    }

    std::cout << "Medians over " << rounds << " rounds, on cores " << qPrintable(cores)
              << "; every program started in a loopback-only network namespace with an empty home, seen from the X"
                 " server; ratio: median of the per-round ratios.\n\n";
    const bool strawberry = !strawberryPath.isEmpty();
    std::cout << "| measure | program | software floor | ratio | goal |" << (strawberry ? " strawberry |" : "") << '\n'
              << "|---|---|---|---|---|" << (strawberry ? "---|" : "") << '\n';
    for (const Measure &measure : measures) {
        std::map<std::string, Row> &row = values[measure.name];
        const bool idle = measure.field == &StartMeasures::idleCpuMs;
        std::cout << "| " << measure.name << " | " << qPrintable(figure(row["zeduzizuz"].median(), measure.decimals, measure.unit))
                  << " | " << qPrintable(figure(row["software floor"].median(), measure.decimals, measure.unit)) << " | "
                  << qPrintable(idle ? QStringLiteral("–") : figure(ratios[measure.name].median(), 1, "×")) << " | "
                  << measure.goal << " |";
        if (strawberry)
            std::cout << ' ' << qPrintable(figure(row["strawberry"].median(), measure.decimals, measure.unit)) << " |";
        std::cout << '\n';
    }
    std::cout << '\n';
    for (const Program &program : programs) {
        if (unsettled[program.name])
            std::cout << program.name << " did not go idle within 5 s in " << unsettled[program.name]
                      << " rounds: its CPU to settle is counted up to then\n";
    }
    if (!strawberry)
        std::cout << "strawberry: skipped, it is not installed\n";
    std::cout << "idle: under " << quietCpuMs << " ms of CPU over " << quietSpanMs << " ms. bench_Desktop --use sets the"
                 " player's USS after rounds of use against the floor's.\n";
    return 0;
}
