/*
 * Waits out the quiet time on the given clock, or on a system clock when none is given.
 */
#include "ui/viewmodels/SearchDebounce.h"

#include "platform/SystemClock.h"

SearchDebounce::SearchDebounce(std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
}

QCoro::Task<> SearchDebounce::settle() const
{
    // The local copy keeps the clock alive while suspended, even after its owner is gone.
    const std::shared_ptr<Clock> clock = m_clock;
    auto waiting = clock->sleepFor(quietTime);
    co_await std::move(waiting);
}
