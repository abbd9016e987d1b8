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
    QTest::qWait(250);
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(1000));

    timer.start(100ms);
    timer.stop();
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
}

ZZ_TEST_MAIN(tst_ContinuousTimer)
#include "tst_ContinuousTimer.moc"
