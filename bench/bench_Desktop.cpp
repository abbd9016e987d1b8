#include "FirstPaintWatch.h"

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
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include <sched.h>
#include <unistd.h>

// The desktop program against two floors, in rounds: a bare QML window, and the same window beside a hidden
// web page (bench_BareWindow). In each round every program starts twice with an empty home on a private X
// server and D-Bus: once to time its first frame, once to stay up for its memory 5 s after the start and
// its CPU time over the 10 s after that, window shown, nothing playing. Every service it knows sits at a
// closed port on this machine. Ratios are taken per round, then their median is printed.
// When Debian's strawberry is installed, the player's first paint is also set against that player's: both
// started in a network namespace of their own with only loopback, and both timed from outside, by the first
// painted frame of their window on the X server (FirstPaintWatch), as strawberry cannot say it itself.
// Everything the bench starts runs on the same few cores.
//
// Usage: bench_Desktop [rounds]           (7 by default)
//        bench_Desktop --use [rounds]     the player's window driven in process through rounds of use
//                                         (bench_UseRounds), private memory after each round (3 by default)
//        bench_Desktop --scroll [passes]  the same window's lists flicked through and back (3 times by
//                                         default), the gaps between its frames

namespace {

const QString folder()
{
    return QCoreApplication::applicationDirPath();
}

// A helper process whose first line of output is what the bench needs from it (a display, a bus address).
struct Daemon
{
    QProcess process;
    QString firstLine;

    bool start(const QString &program, const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && process.waitForReadyRead(10000)) {
            if (process.canReadLine()) {
                firstLine = QString::fromUtf8(process.readLine()).trimmed();
                return !firstLine.isEmpty();
            }
        }
        return false;
    }

    ~Daemon()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
};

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

// A network namespace of its own with loopback up and nothing else: no run can reach beyond the machine,
// whatever the program tries. The user namespace lets an unprivileged user make it; exec keeps the pid.
const QStringList isolatedNetwork{QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("ip link set lo up && exec \"$0\" \"$@\"")};

bool canIsolateNetwork()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), isolatedNetwork + QStringList{QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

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

// Milliseconds from the start to the first frame on screen, or -1.
double firstFrameMs(const Session &session, const Program &program)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = session.environment(home);
    environment.insert(QStringLiteral("ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, program.arguments);
    double elapsed = -1;
    while (clock.elapsed() < 30000 && process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("first-frame")) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    stop(process, processTree(pid_t(process.processId())));
    return elapsed;
}

// Milliseconds from the start, in a network namespace of its own, to the first painted frame of the
// program's window as the X server shows it, or -1.
double seenOnScreenMs(const Session &session, FirstPaintWatch &watch, const Program &program)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(session.environment(home));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("unshare"), isolatedNetwork + QStringList{program.path} + program.arguments);
    double elapsed = -1;
    if (process.waitForStarted(10000))
        elapsed = watch.waitForPaint(clock, pid_t(process.processId()), 30000,
                                     [&process] { return process.state() == QProcess::Running; });
    stop(process, processTree(pid_t(process.processId())));
    return elapsed;
}

struct Resident
{
    double pssMiB = -1;
    double idleCpuMs = -1;
};

Resident residentMeasures(const Session &session, const Program &program)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(session.environment(home));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program.path, program.arguments);
    Resident measures;
    if (!process.waitForStarted(10000))
        return measures;
    const pid_t root = pid_t(process.processId());
    waitMs(5000);
    const std::map<pid_t, ProcessInfo> before = processTree(root);
    if (process.state() == QProcess::Running) {
        measures.pssMiB = rollupMiB(before, {"Pss"});
        waitMs(10000);
    }
    const std::map<pid_t, ProcessInfo> after = processTree(root);
    if (process.state() == QProcess::Running) {
        long long ticks = 0;
        for (const auto &[pid, info] : after) {
            const auto earlier = before.find(pid);
            ticks += info.ticks - (earlier == before.end() ? 0 : earlier->second.ticks);
        }
        measures.idleCpuMs = double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
    std::map<pid_t, ProcessInfo> everything = before;
    everything.insert(after.begin(), after.end());
    stop(process, everything);
    return measures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

int useRounds(const Session &session, const QStringList &arguments)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(session.environment(home));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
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
};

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

    Daemon x;
    Daemon bus;
    const std::optional<Session> session = startSession(x, bus);
    if (!session)
        return 1;
    if (use)
        return useRounds(*session, {QString::number(rounds)});
    if (scroll)
        return useRounds(*session, {QStringLiteral("--scroll"), QString::number(rounds)});

    const Program zeduzizuz{"zeduzizuz", folder() + QStringLiteral("/../src/app/zeduzizuz"), {}};
    const std::vector<Program> programs{
        zeduzizuz,
        {"QML + web floor", folder() + QStringLiteral("/bench_BareWindow"), {}},
        {"QML floor", folder() + QStringLiteral("/bench_BareWindow"), {QStringLiteral("--no-web")}},
    };
    // The other player is measured only where it is installed, and only where no start of it can reach a network.
    const QString strawberryPath = QStandardPaths::findExecutable(QStringLiteral("strawberry"));
    FirstPaintWatch watch(session->display.toUtf8());
    QString skipped;
    if (strawberryPath.isEmpty())
        skipped = QStringLiteral("strawberry is not installed");
    else if (!canIsolateNetwork())
        skipped = QStringLiteral("unshare -rn cannot make a network namespace here");
    else if (!watch.connected())
        skipped = QStringLiteral("the X server cannot be watched");
    const Program strawberry{"strawberry", strawberryPath, {}};

    // One start each in a round: itself timed (and then kept up for the resident measures), or seen from outside.
    struct Step
    {
        const Program *program;
        bool seen;
    };
    std::vector<Step> steps;
    for (const Program &program : programs)
        steps.push_back({&program, false});
    if (skipped.isEmpty()) {
        steps.push_back({&zeduzizuz, true});
        steps.push_back({&strawberry, true});
    }
    // Warm the file caches and the plugin registry, outside the rounds.
    for (const Step &step : steps) {
        if (step.seen)
            seenOnScreenMs(*session, watch, *step.program);
        else
            firstFrameMs(*session, *step.program);
    }

    std::map<std::string, Row> rows;
    for (int round = 0; round < rounds; ++round) {
        std::map<std::string, double> paint;
        std::map<std::string, double> seen;
        std::map<std::string, Resident> resident;
        // The order turns every round, so that no program always follows the same one.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step &step = steps[(i + std::size_t(round)) % steps.size()];
            const Program &program = *step.program;
            if (step.seen) {
                seen[program.name] = seenOnScreenMs(*session, watch, program);
            } else {
                paint[program.name] = firstFrameMs(*session, program);
                resident[program.name] = residentMeasures(*session, program);
            }
        }
        for (const Program &program : programs) {
            rows[std::string("first paint, ms, ") + program.name].add(paint[program.name]);
            rows[std::string("PSS 5 s after start, MiB, ") + program.name].add(resident[program.name].pssMiB);
            rows[std::string("idle CPU over 10 s, ms, ") + program.name].add(resident[program.name].idleCpuMs);
        }
        const auto ratio = [](double a, double b) { return a >= 0 && b > 0 ? a / b : -1; };
        rows["first paint / QML + web floor"].add(ratio(paint["zeduzizuz"], paint["QML + web floor"]));
        rows["first paint / QML floor"].add(ratio(paint["zeduzizuz"], paint["QML floor"]));
        rows["PSS / QML + web floor"].add(ratio(resident["zeduzizuz"].pssMiB, resident["QML + web floor"].pssMiB));
        rows["PSS / QML floor"].add(ratio(resident["zeduzizuz"].pssMiB, resident["QML floor"].pssMiB));
        std::cerr << "round " << round + 1 << " of " << rounds << ": first paint " << paint["zeduzizuz"] << " ms, PSS "
                  << resident["zeduzizuz"].pssMiB << " MiB, idle CPU " << resident["zeduzizuz"].idleCpuMs << " ms";
        if (skipped.isEmpty()) {
            rows["first paint on screen, ms, zeduzizuz"].add(seen["zeduzizuz"]);
            rows["first paint on screen, ms, strawberry"].add(seen["strawberry"]);
            rows["first paint vs Strawberry"].add(ratio(seen["zeduzizuz"], seen["strawberry"]));
            std::cerr << "; on screen " << seen["zeduzizuz"] << " ms against strawberry's " << seen["strawberry"] << " ms";
        }
        std::cerr << '\n';
    }

    std::cout << std::fixed << std::setprecision(2) << "medians over " << rounds << " rounds, on cores "
              << qPrintable(cores) << ":\n";
    for (const auto &[name, row] : rows)
        std::cout << "  " << name << ": " << median(row.values) << " (" << row.values.size() << " rounds)\n";
    if (!skipped.isEmpty())
        std::cout << "  first paint vs Strawberry: skipped, " << qPrintable(skipped) << '\n';
    std::cout << "goals: first paint / QML + web floor <= 1.0; PSS / QML + web floor <= 0.8; idle CPU of zeduzizuz 0 ms;"
                 " first paint vs Strawberry <= 0.4\n";
    return 0;
}
