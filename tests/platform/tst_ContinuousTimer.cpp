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
    timer.start(30ms);
    QVERIFY(timer.isActive());
    QVERIFY(spy.wait(2000));
    QVERIFY(elapsed.elapsed() >= 28);
    QVERIFY(!timer.isActive());
    // A second firing would come one interval later, before this one of twice the interval.
    ContinuousTimer later;
    QSignalSpy laterSpy(&later, &ContinuousTimer::timeout);
    later.start(60ms);
    QVERIFY(laterSpy.wait(2000));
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
    timer.start(20ms);
    timer.start(80ms);
    // The replaced 20 ms interval must not fire: the first firing comes only with the new one.
    QVERIFY(spy.wait(2000));
    QVERIFY2(elapsed.elapsed() >= 75, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(spy.count(), 1);

    timer.start(20ms);
    timer.stop();
    QVERIFY(!timer.isActive());
    // A stopped timer must not fire: it would have before this one of twice its interval.
    ContinuousTimer later;
    QSignalSpy laterSpy(&later, &ContinuousTimer::timeout);
    later.start(40ms);
    QVERIFY(laterSpy.wait(2000));
    QCOMPARE(spy.count(), 1);
}

ZZ_TEST_MAIN(tst_ContinuousTimer)
#include "tst_ContinuousTimer.moc"
