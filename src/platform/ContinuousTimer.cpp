/*
 * Arms a timerfd as a one-shot timer and turns its readability, seen through a QSocketNotifier,
 * into the timeout signal. The constructor tries the boot clock first, then the monotonic one. If
 * neither can be made, start and stop do nothing and the timer never fires. m_active gates the
 * signal, so once stop has run, a notification still in flight emits nothing.
 */
#include "platform/ContinuousTimer.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

ContinuousTimer::ContinuousTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // The monotonic clock still times the interval, but it does not count time spent suspended.
    if (m_fd < 0)
        m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &ContinuousTimer::fired);
    }
}

ContinuousTimer::~ContinuousTimer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void ContinuousTimer::start(std::chrono::nanoseconds interval)
{
    if (m_fd < 0)
        return;
    // A zero it_value disarms a timerfd, so the shortest wait stands in for "now".
    const long long ns = std::max<long long>(interval.count(), 1);
    itimerspec timeout{};
    // E.g. 1.5 s is 1500000000 ns: tv_sec 1, tv_nsec 500000000.
    timeout.it_value.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    timeout.it_value.tv_nsec = static_cast<long>(ns % 1000000000LL);
    if (timerfd_settime(m_fd, 0, &timeout, nullptr) == 0)
        m_active = true;
}

void ContinuousTimer::stop()
{
    if (m_fd < 0)
        return;
    itimerspec disarm{};
    timerfd_settime(m_fd, 0, &disarm, nullptr);
    m_active = false;
}

void ContinuousTimer::fired()
{
    unsigned long long expirations = 0;
    // The read drains the expiration count, which clears the descriptor's readability until the
    // next expiry.
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations || !m_active)
        return;
    m_active = false;
    emit timeout();
}
