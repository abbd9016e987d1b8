#pragma once

#include "ui/viewmodels/Pause.h"

// A pause that lasts its duration, measured by a Qt timer.
class TimerPause : public Pause
{
public:
    QCoro::Task<> wait(std::chrono::milliseconds duration) override;
};
