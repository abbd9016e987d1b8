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
    timer.start(50ms);
    QVERIFY(timer.isActive());
    QVERIFY(spy.wait(2000));
    QVERIFY(elapsed.elapsed() >= 45);
    QVERIFY(!timer.isActive());
    // A second firing must not come; only a fixed wait (twice the interval) can show that.
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);

    timer.start(0ms);
    QVERIFY(spy.wait(1000));
    QCOMPARE(spy.count(), 2);
}

void tst_ContinuousTimer::restartReplacesAndStopCancels()
{
    ContinuousTimer timer;
    QSignalSpy spy(&timer, &ContinuousTimer::timeout);
    QElapsedTimer elapsed;
    elapsed.start();
    timer.start(30ms);
    timer.start(150ms);
    // The replaced 30 ms interval must not fire: the first firing comes only with the new one.
    QVERIFY(spy.wait(2000));
    QVERIFY2(elapsed.elapsed() >= 140, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(spy.count(), 1);

    timer.start(30ms);
    timer.stop();
    QVERIFY(!timer.isActive());
    // A stopped timer must not fire: a fixed wait past its interval shows that.
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);
}

ZZ_TEST_MAIN(tst_ContinuousTimer)
#include "tst_ContinuousTimer.moc"
