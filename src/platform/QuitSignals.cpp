/*
 * Routes SIGTERM and SIGINT through a socket pair. The handler writes the signal number as one
 * byte into one end, a QSocketNotifier on the other end wakes the event loop, and drain turns the
 * bytes into quitRequested. The descriptors are process-wide, so only one instance can hold the
 * pair at a time.
 */
#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A handler may only write to a descriptor; the event loop reads the other end.
int wakeFds[2] = {-1, -1};

void onSignal(int number)
{
    // errno is saved and restored so that the interrupted code never sees the write's error.
    const int savedErrno = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
    // The next one is not caught: a shutdown that hangs can still be ended.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    // A second instance, or a failed socketpair, leaves m_notifier null, so its destructor touches
    // neither the handlers nor the descriptors.
    if (wakeFds[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        qWarning("termination signals cannot be caught: the process ends on them at once");
        return;
    }
    m_notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT})
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int number : {SIGTERM, SIGINT})
        ::sigaction(number, &fallback, nullptr);
    delete m_notifier;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

void QuitSignals::drain()
{
    char bytes[16];
    bool received = false;
    // The socket is non-blocking, so the loop reads until the pair is empty; several signals in
    // one burst give one quitRequested.
    while (::read(wakeFds[1], bytes, sizeof bytes) > 0)
        received = true;
    if (received)
        emit quitRequested();
}
