#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

// Animations on a clock that runs `rate` times as fast as real time, ticking every 16 ms of real time: for
// tests of the whole program, whose transitions are not what they look at. QTimers keep real time. Made for
// the software renderer, which a virtual display gets: a threaded renderer could not install its own driver.
class PacedAnimations : public QAnimationDriver
{
public:
    explicit PacedAnimations(int rate, QObject *parent = nullptr);

    qint64 elapsed() const override;

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_rate;
    QElapsedTimer m_clock;
    QBasicTimer m_tick;
};
