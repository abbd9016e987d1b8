#pragma once

#include "TaskOutcome.h"

#include <exception>
#include <utility>

// Waits for the task and gives its value; an exception the task threw is rethrown here, so that tests
// can use QVERIFY_THROWS_EXCEPTION and catch blocks.
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome = waitForOutcome(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}
