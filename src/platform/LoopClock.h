#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// The monotonic clock that background loops sleep on, and its alarms. Tests move a clock of their own.
class LoopClock
{
public:
    // Time since an arbitrary origin; only differences mean anything.
    using Instant = std::chrono::nanoseconds;

    virtual ~LoopClock() = default;

    virtual Instant now() const = 0;
    // Calls `wake` once from the event loop at `deadline`, unless `context` is destroyed first.
    virtual void wakeAt(Instant deadline, QObject *context, std::function<void()> wake) = 0;
};
