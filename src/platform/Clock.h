#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// The one clock that timed work waits on (background loops, the sleep timer, the search's quiet time), and
// its alarms. SystemClock is the computer's; tests move a clock of their own.
class Clock
{
public:
    // Time since an arbitrary origin; only differences mean anything.
    using Instant = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    virtual Instant now() const = 0;
    // Calls `wake` once from the event loop at `deadline`, unless `context` is destroyed first.
    virtual void wakeAt(Instant deadline, QObject *context, std::function<void()> wake) = 0;

    // Ends once `duration` has passed on this clock; a wait holds nothing of its caller.
    QCoro::Task<> sleepFor(std::chrono::nanoseconds duration);
};
