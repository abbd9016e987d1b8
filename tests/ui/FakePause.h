#pragma once

#include "ui/viewmodels/Pause.h"

#include <QList>

#include <coroutine>

// A pause that lasts until the test says the time has passed; the waiting tasks then go on at once,
// inside elapse().
class FakePause : public Pause
{
public:
    QCoro::Task<> wait(std::chrono::milliseconds duration) override;

    // Every pause under way ends.
    void elapse();
    int waiting() const { return int(m_waiters.size()); }
    std::chrono::milliseconds lastDuration() const { return m_lastDuration; }

private:
    struct Awaiter
    {
        FakePause *pause;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) { pause->m_waiters.append(handle); }
        void await_resume() const {}
    };

    QList<std::coroutine_handle<>> m_waiters;
    std::chrono::milliseconds m_lastDuration{0};
};
