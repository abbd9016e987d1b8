#pragma once

#include "platform/LoopClock.h"

// The boot clock, which keeps counting while the computer is suspended, with ContinuousTimer alarms.
class SystemLoopClock : public LoopClock
{
public:
    Instant now() const override;
    void wakeAt(Instant deadline, QObject *context, std::function<void()> wake) override;
};
