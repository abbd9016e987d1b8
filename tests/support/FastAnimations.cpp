/*
 * Drives Qt animations `rate` times faster than real time: its own precise 16 ms timer calls
 * advance(), and elapsed() scales a clock started in start().
 */
#include "FastAnimations.h"

#include <QCoreApplication>
#include <QTimerEvent>

FastAnimations::FastAnimations(int rate, QObject *parent)
    : QAnimationDriver(parent)
    , m_rate(rate > 0 ? rate : 1)
{
}

FastAnimations *FastAnimations::install(int rate)
{
    // Needs the application object, which becomes the driver's parent.
    Q_ASSERT(QCoreApplication::instance());
    auto *driver = new FastAnimations(rate, QCoreApplication::instance());
    driver->QAnimationDriver::install();
    return driver;
}

qint64 FastAnimations::elapsed() const
{
    // The animation timer adds this to where it stood when the driver started, so it counts from start().
    return m_clock.isValid() ? m_clock.elapsed() * m_rate : 0;
}

void FastAnimations::start()
{
    m_clock.start();
    m_tick.start(16, Qt::PreciseTimer, this);
    QAnimationDriver::start();
}

void FastAnimations::stop()
{
    m_tick.stop();
    QAnimationDriver::stop();
}

void FastAnimations::timerEvent(QTimerEvent *event)
{
    // Timers other than the tick go to the base driver.
    if (event->timerId() == m_tick.timerId())
        advance();
    else
        QAnimationDriver::timerEvent(event);
}
