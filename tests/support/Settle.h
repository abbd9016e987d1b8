#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>

// Runs the event loop until `done` holds, checking it after every event; false once `timeoutMs` have passed.
// QTest's waits (qWaitFor, the QTRY macros) sleep 10 ms between turns of the loop, and a chain of events (a
// process that ends, the next one started, a reply, a report) pays that at every link.
template <typename Predicate>
bool settle(Predicate done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the loop now and then, so that the deadline is seen, and so is what other threads change (the
    // media engine's clock) without an event of their own.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// QTRY_VERIFY and QTRY_COMPARE on settle().
#define SETTLE_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                  \
    do {                                                                                                           \
        settle([&] { return bool(expr); }, timeout);                                                               \
        QVERIFY(expr);                                                                                             \
    } while (false)
#define SETTLE_VERIFY(expr) SETTLE_VERIFY_WITH_TIMEOUT(expr, 5000)
#define SETTLE_VERIFY2(expr, message)                                                                              \
    do {                                                                                                           \
        settle([&] { return bool(expr); });                                                                        \
        QVERIFY2(expr, message);                                                                                   \
    } while (false)
#define SETTLE_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                     \
    do {                                                                                                           \
        settle([&] { return (actual) == (expected); }, timeout);                                                   \
        QCOMPARE(actual, expected);                                                                                \
    } while (false)
#define SETTLE_COMPARE(actual, expected) SETTLE_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
