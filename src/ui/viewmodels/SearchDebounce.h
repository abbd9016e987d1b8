#pragma once

#include "ui/viewmodels/Pause.h"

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

    // `pause` measures the time; none: a timer.
    explicit SearchDebounce(std::shared_ptr<Pause> pause = {});

    // Ends once the quiet time has passed.
    QCoro::Task<> settle() const;

private:
    std::shared_ptr<Pause> m_pause;
};
