#pragma once

#include "platform/Clock.h"

// The boot clock, which keeps counting while the computer is suspended, with ContinuousTimer alarms.
class SystemClock : public Clock
{
public:
    Instant now() const override;
    void wakeAt(Instant deadline, QObject *context, std::function<void()> wake) override;
};
