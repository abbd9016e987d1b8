#include "platform/PacedAnimations.h"

#include <QTimerEvent>

PacedAnimations::PacedAnimations(int rate, QObject *parent)
    : QAnimationDriver(parent)
    , m_rate(rate > 0 ? rate : 1)
{
}

qint64 PacedAnimations::elapsed() const
{
    // Added to where the animation timer stood when the driver started: counted from start().
    return m_clock.isValid() ? m_clock.elapsed() * m_rate : 0;
}

void PacedAnimations::start()
{
    m_clock.start();
    m_tick.start(16, Qt::PreciseTimer, this);
    QAnimationDriver::start();
}

void PacedAnimations::stop()
{
    m_tick.stop();
    QAnimationDriver::stop();
}

void PacedAnimations::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_tick.timerId())
        advance();
    else
        QAnimationDriver::timerEvent(event);
}
