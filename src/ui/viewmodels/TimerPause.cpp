/*
 * Implements Pause by suspending the coroutine on a QCoro timer for the given duration.
 */
#include "ui/viewmodels/TimerPause.h"

#include <QCoro/QCoroTimer>

QCoro::Task<> TimerPause::wait(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}
