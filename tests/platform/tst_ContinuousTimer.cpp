#include "platform/ContinuousTimer.h"

#include "TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace std::chrono_literals;

class tst_ContinuousTimer : public QObject
{
    Q_OBJECT

private slots:
    void firesOnceAfterTheInterval();
    void restartReplacesAndStopCancels();
};

void tst_ContinuousTimer::firesOnceAfterTheInterval()
{
    ContinuousTimer timer;
    QSignalSpy spy(&timer, &ContinuousTimer::timeout);
    QElapsedTimer elapsed;
    elapsed.start();
    timer.start(150ms);
    QVERIFY(timer.isActive());
    QVERIFY(spy.wait(2000));
    QVERIFY(elapsed.elapsed() >= 140);
    QVERIFY(!timer.isActive());
    // A second firing must not come; only a fixed wait can show that.
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);

    timer.start(0ms);
    QVERIFY(spy.wait(1000));
    QCOMPARE(spy.count(), 2);
}

void tst_ContinuousTimer::restartReplacesAndStopCancels()
{
    ContinuousTimer timer;
    QSignalSpy spy(&timer, &ContinuousTimer::timeout);
    timer.start(100ms);
    timer.start(400ms);
    // The replaced 100 ms interval must not fire: a fixed wait past it and short of the new one shows that.
    QTest::qWait(250);
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(1000));

    timer.start(100ms);
    timer.stop();
    // A stopped timer must not fire: a fixed wait past its interval shows that.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
}

ZZ_TEST_MAIN(tst_ContinuousTimer)
#include "tst_ContinuousTimer.moc"
