#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

// An animation driver on which every Qt animation runs `rate` times as fast as real time: animations,
// Behaviors, transitions and Flickable motion end sooner, while QML Timers and QTimers keep real time. It
// ticks every 16 ms of real time, as a display would. Installed after the application object exists; a test
// that measures an animation's own duration keeps the default driver.
class FastAnimations : public QAnimationDriver
{
public:
    explicit FastAnimations(int rate, QObject *parent = nullptr);

    // Makes a driver of this rate, owned by the application, the one all animations run on. At the default
    // a transition of up to about a second ends at the first tick.
    static FastAnimations *install(int rate = 60);

    int rate() const { return m_rate; }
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
