#pragma once

#include <QTest>

// QTRY_VERIFY and QTRY_COMPARE look again every 50 ms once a condition is not met at once, so each wait for
// something a few milliseconds away costs a whole 50: here they look every 5 ms, with the same time limits.
// It brings Qt Test with it, so that no later include puts the 50 ms back.
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                                  \
    const int qt_test_step = 5;                                                                                   \
    const int qt_test_timeoutValue = timeout;                                                                     \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                                                  \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
