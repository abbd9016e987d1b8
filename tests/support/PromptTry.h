#pragma once

#include <QTest>

// As QTRY_VERIFY and QTRY_COMPARE, with the same time-outs and failure messages, but looking at the condition
// at QTest::qWaitFor's pace (about every 10 ms) rather than every 50 ms: a wait ends soon after what it waits
// for has happened.
#define ZZ_TRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                                        \
    do {                                                                                                           \
        (void)QTest::qWaitFor([&]() -> bool { return bool(expr); }, timeout);                                      \
        QVERIFY2(expr, message);                                                                                   \
    } while (false)

#define ZZ_TRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                  \
    do {                                                                                                           \
        (void)QTest::qWaitFor([&]() -> bool { return bool(expr); }, timeout);                                      \
        QVERIFY(expr);                                                                                             \
    } while (false)

#define ZZ_TRY_VERIFY(expr) ZZ_TRY_VERIFY_WITH_TIMEOUT(expr, 5000)

#define ZZ_TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                     \
    do {                                                                                                           \
        (void)QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, timeout);                          \
        QCOMPARE(actual, expected);                                                                                \
    } while (false)

#define ZZ_TRY_COMPARE(actual, expected) ZZ_TRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
