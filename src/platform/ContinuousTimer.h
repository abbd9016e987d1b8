#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;

// A one-shot timer on the boot clock, which keeps counting while the computer is suspended: a sleep
// timer set for 30 minutes fires 30 minutes of wall time later, suspended or not.
class ContinuousTimer : public QObject
{
    Q_OBJECT
public:
    explicit ContinuousTimer(QObject *parent = nullptr);
    ~ContinuousTimer() override;

    // Starts or restarts the timer; zero or less fires from the event loop at once.
    void start(std::chrono::nanoseconds interval);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    void fired();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_active = false;
};
