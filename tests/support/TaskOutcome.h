#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// What a task ended with: its value or the exception it threw. QCoro::waitFor never returns when the
// awaited task throws, so tests that expect errors wait through this.
template<typename T>
struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr error;

    // The thrown exception as E, or nothing when the task returned or threw something else.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace TaskOutcomeDetail {

template<typename T>
QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace TaskOutcomeDetail

template<typename T>
TaskOutcome<T> waitForOutcome(QCoro::Task<T> task)
{
    return QCoro::waitFor(TaskOutcomeDetail::capture(std::move(task)));
}
