#include "FakePause.h"

#include <utility>

QCoro::Task<> FakePause::wait(std::chrono::milliseconds duration)
{
    m_lastDuration = duration;
    co_await Awaiter{this};
}

void FakePause::elapse()
{
    // Those that start a new pause while resuming wait for the next call.
    const QList<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}
