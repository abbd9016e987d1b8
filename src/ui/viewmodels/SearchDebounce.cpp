#include "ui/viewmodels/SearchDebounce.h"

#include "ui/viewmodels/TimerPause.h"

SearchDebounce::SearchDebounce(std::shared_ptr<Pause> pause)
    : m_pause(pause ? std::move(pause) : std::make_shared<TimerPause>())
{
}

QCoro::Task<> SearchDebounce::settle() const
{
    const std::shared_ptr<Pause> pause = m_pause;
    auto waiting = pause->wait(quietTime);
    co_await std::move(waiting);
}
