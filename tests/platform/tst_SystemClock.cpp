/*
 * Checks SystemClock against real time. wakeAt rings its callback once, no earlier than the
 * deadline, and from the event loop rather than inside the call. Destroying the context object
 * given to wakeAt calls the alarm off. sleepFor resumes only after its whole duration has passed.
 */
#include "platform/SystemClock.h"

#include "PromptTry.h"
#include "TestMain.h"

#include <QElapsedTimer>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

class tst_SystemClock : public QObject
{
    Q_OBJECT

private slots:
    void wakesAtTheDeadline();
    void goneContextCallsItOff();
    void sleepForEndsAfterItsDuration();
};

void tst_SystemClock::wakesAtTheDeadline()
{
    SystemClock clock;
    QObject context;
    const Clock::Instant start = clock.now();
    Clock::Instant woke{};
    int wakes = 0;
    clock.wakeAt(start + 20ms, &context, [&] {
        woke = clock.now();
        ++wakes;
    });
    QVERIFY(QTest::qWaitFor([&] { return wakes > 0; }, 3000));
    QCOMPARE(wakes, 1);
    // The deadline is only a lower bound; a late ring is allowed, up to the 3000 ms wait above.
    QVERIFY(woke >= start + 20ms);
    // The alarm's timer is gone once it rang.
    ZZ_TRY_VERIFY(context.children().isEmpty());

    // A deadline already past rings from the event loop, not inside wakeAt.
    clock.wakeAt(start, &context, [&] { ++wakes; });
    // wakes is still 1 right after wakeAt returns, so the past-due callback was queued and not run
    // inside the call.
    QCOMPARE(wakes, 1);
    ZZ_TRY_COMPARE(wakes, 2);
}

void tst_SystemClock::goneContextCallsItOff()
{
    SystemClock clock;
    int wakes = 0;
    auto context = std::make_unique<QObject>();
    // The context is destroyed straight after the alarm is set, long before its 20 ms are up.
    clock.wakeAt(clock.now() + 20ms, context.get(), [&] { ++wakes; });
    context.reset();
    // It would have rung before an alarm of twice its time.
    QObject later;
    bool laterRang = false;
    clock.wakeAt(clock.now() + 40ms, &later, [&] { laterRang = true; });
    QVERIFY(QTest::qWaitFor([&] { return laterRang; }, 3000));
    QCOMPARE(wakes, 0);
}

void tst_SystemClock::sleepForEndsAfterItsDuration()
{
    SystemClock clock;
    const Clock::Instant start = clock.now();
    // QCoro::waitFor runs an event loop until the sleep task completes, so the check below sees
    // the time after it resumed.
    QCoro::waitFor(clock.sleepFor(20ms));
    QVERIFY(clock.now() >= start + 20ms);
}

ZZ_TEST_MAIN(tst_SystemClock)
#include "tst_SystemClock.moc"
