#pragma once

#include "platform/Clock.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <functional>

// A monotonic clock moved by the test: alarms ring only inside advance(), in deadline order.
class ManualClock : public Clock
{
public:
    Instant now() const override { return m_now; }

    void wakeAt(Instant deadline, QObject *context, std::function<void()> wake) override
    {
        m_alarms.append({deadline, context, std::move(wake), m_next++});
    }

    // Moves to now + by, ringing every alarm that falls due on the way (also those set while ringing).
    void advance(std::chrono::nanoseconds by)
    {
        const Instant target = m_now + by;
        while (true) {
            dropDead();
            auto due = std::min_element(m_alarms.begin(), m_alarms.end(), [](const Alarm &a, const Alarm &b) {
                return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
            });
            if (due == m_alarms.end() || due->deadline > target)
                break;
            const Alarm alarm = *due;
            m_alarms.erase(due);
            m_now = alarm.deadline;
            alarm.wake();
        }
        m_now = target;
    }

    // The deadlines of the alarms still set, in seconds from the origin, sorted.
    QList<qint64> deadlines()
    {
        dropDead();
        QList<qint64> seconds;
        for (const Alarm &alarm : m_alarms)
            seconds.append(std::chrono::duration_cast<std::chrono::seconds>(alarm.deadline).count());
        std::sort(seconds.begin(), seconds.end());
        return seconds;
    }

    // What is left of each alarm still set, soonest first.
    QList<std::chrono::nanoseconds> waits()
    {
        dropDead();
        QList<std::chrono::nanoseconds> left;
        for (const Alarm &alarm : m_alarms)
            left.append(alarm.deadline - m_now);
        std::sort(left.begin(), left.end());
        return left;
    }

    qint64 seconds() const { return std::chrono::duration_cast<std::chrono::seconds>(m_now).count(); }

private:
    struct Alarm
    {
        Instant deadline;
        QPointer<QObject> context;
        std::function<void()> wake;
        quint64 order;
    };

    void dropDead()
    {
        m_alarms.removeIf([](const Alarm &alarm) { return alarm.context.isNull(); });
    }

    // Away from zero, so that an instant never set stands out.
    Instant m_now{std::chrono::seconds(1000)};
    QList<Alarm> m_alarms;
    quint64 m_next = 0;
};
