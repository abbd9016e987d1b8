#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// A wait on the monotonic clock; tests end it themselves instead of waiting.
class Pause
{
public:
    virtual ~Pause() = default;

    virtual QCoro::Task<> wait(std::chrono::milliseconds duration) = 0;
};
