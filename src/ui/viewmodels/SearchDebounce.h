#pragma once

#include "platform/Clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// The pause in typing that a search waits for: a text goes to the catalog only once it has stayed
// unchanged this long. Each keystroke starts a new wait; the caller drops the waits a newer one has
// replaced. A wait holds its clock, so it may outlive its owner.
class SearchDebounce
{
public:
    static constexpr std::chrono::milliseconds quietTime{350};

    // `clock` measures the time; none: the computer's.
    explicit SearchDebounce(std::shared_ptr<Clock> clock = {});

    // Ends once the quiet time has passed.
    QCoro::Task<> settle() const;

private:
    std::shared_ptr<Clock> m_clock;
};
