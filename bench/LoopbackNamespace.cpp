/*
 * Makes a started process run in a fresh network namespace with loopback up: a hook run in the
 * child before exec unshares it, with a user namespace when not root, and brings lo up, exiting
 * with 126 if any step fails; available tries the same hook on a trivial program.
 */
#include "LoopbackNamespace.h"

#include <QByteArray>
#include <QProcess>

#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Only what is safe between fork and exec from here on: plain system calls on text made before the fork.
bool writeFile(const char *path, const QByteArray &text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // A short write counts as a failure.
    const bool written = ::write(file, text.constData(), std::size_t(text.size())) == text.size();
    ::close(file);
    return written;
}

bool loopbackUp()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    ifreq request{};
    // At most IFNAMSIZ - 1 bytes are copied, so the zeroed request keeps its terminating zero.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0;
    // The current flags are read first and only IFF_UP is added, so the other flags are kept.
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(socket, SIOCSIFFLAGS, &request) == 0;
    ::close(socket);
    return up;
}

} // namespace

void LoopbackNamespace::applyTo(QProcess &process)
{
    const bool root = ::geteuid() == 0;
    // A single map line: id 0 inside stands for the effective id outside, a range of one.
    const QByteArray users = "0 " + QByteArray::number(::geteuid()) + " 1";
    const QByteArray groups = "0 " + QByteArray::number(::getegid()) + " 1";
    process.setChildProcessModifier([root, users, groups] {
        // Without root, setgroups must be denied before gid_map can be written.
        const bool isolated = root ? ::unshare(CLONE_NEWNET) == 0
                                   : ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && writeFile("/proc/self/setgroups", "deny")
                                         && writeFile("/proc/self/uid_map", users) && writeFile("/proc/self/gid_map", groups);
        if (!isolated || !loopbackUp())
            ::_exit(126);
    });
}

bool LoopbackNamespace::available()
{
    QProcess probe;
    applyTo(probe);
    probe.start(QStringLiteral("true"), {});
    // Success only when the probe ends normally with status 0 within 10 s; 126 means the hook
    // failed.
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}
