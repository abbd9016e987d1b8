#include "platform/SystemClock.h"

#include "platform/ContinuousTimer.h"

#include <time.h>

Clock::Instant SystemClock::now() const
{
    timespec time{};
    if (clock_gettime(CLOCK_BOOTTIME, &time) != 0)
        clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

void SystemClock::wakeAt(Instant deadline, QObject *context, std::function<void()> wake)
{
    // A child of the context: it goes with it, and so does the wake-up.
    auto *timer = new ContinuousTimer(context);
    QObject::connect(timer, &ContinuousTimer::timeout, timer, [timer, wake = std::move(wake)] {
        timer->deleteLater();
        wake();
    });
    timer->start(deadline - now());
}
