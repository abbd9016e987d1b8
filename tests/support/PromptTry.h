#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTest>

// As QTRY_VERIFY and QTRY_COMPARE, with the same time-outs and failure messages, but looking at the condition
// every 5 ms rather than every 50: a wait ends soon after what it waits for has happened. For conditions
// that nothing in this process announces (another process, a D-Bus peer, a painted picture); what an event
// here settles is waited for with settle() (Settle.h), which looks after every event.
template <typename Predicate>
bool tryFor(Predicate done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(5);
    }
    return true;
}

#define ZZ_TRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                                        \
    do {                                                                                                           \
        (void)tryFor([&]() -> bool { return bool(expr); }, timeout);                                               \
        QVERIFY2(expr, message);                                                                                   \
    } while (false)

#define ZZ_TRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                  \
    do {                                                                                                           \
        (void)tryFor([&]() -> bool { return bool(expr); }, timeout);                                               \
        QVERIFY(expr);                                                                                             \
    } while (false)

#define ZZ_TRY_VERIFY(expr) ZZ_TRY_VERIFY_WITH_TIMEOUT(expr, 5000)

#define ZZ_TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                     \
    do {                                                                                                           \
        (void)tryFor([&]() -> bool { return (actual) == (expected); }, timeout);                                   \
        QCOMPARE(actual, expected);                                                                                \
    } while (false)

#define ZZ_TRY_COMPARE(actual, expected) ZZ_TRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
