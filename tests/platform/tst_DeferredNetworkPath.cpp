/*
 * Tests a wrapper around an inner NetworkPath. The wrapper calls the inner path's start only after
 * both start and release have been called on it, in either order, and only once. It passes the
 * inner path's reports on as pathChanged and deletes the inner path when it is itself destroyed.
 * CountingPath counts its starts and reports whatever it is told, so the tests can drive both
 * sides.
 */
#include "platform/DeferredNetworkPath.h"

#include "TestMain.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts its starts; reports what it is told to.
class CountingPath : public NetworkPath
{
public:
    void start() override { ++starts; }
    void say(const NetworkPathReport &path) { report(path); }

    int starts = 0;
};

} // namespace

class tst_DeferredNetworkPath : public QObject
{
    Q_OBJECT

private slots:
    void startsOnceBothAreAsked_data();
    void startsOnceBothAreAsked();
    void passesReportsOnAndOwnsThePath();
};

void tst_DeferredNetworkPath::startsOnceBothAreAsked_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<int>>("startsAfterEach");

    // startsAfterEach is the inner start count after each call; repeating a call that was already
    // made neither starts the path early nor starts it a second time.
    QTest::newRow("start, then release") << QStringList{"start", "release"} << QList<int>{0, 1};
    QTest::newRow("release, then start") << QStringList{"release", "start"} << QList<int>{0, 1};
    QTest::newRow("start alone") << QStringList{"start", "start"} << QList<int>{0, 0};
    QTest::newRow("release alone") << QStringList{"release", "release"} << QList<int>{0, 0};
    QTest::newRow("repeated after both") << QStringList{"start", "release", "start", "release"}
                                         << QList<int>{0, 1, 1, 1};
}

void tst_DeferredNetworkPath::startsOnceBothAreAsked()
{
    QFETCH(QStringList, calls);
    QFETCH(QList<int>, startsAfterEach);

    auto *inner = new CountingPath;
    DeferredNetworkPath path(inner);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i] == QLatin1String("start"))
            path.start();
        else
            path.release();
        QCOMPARE(inner->starts, startsAfterEach[i]);
    }
}

void tst_DeferredNetworkPath::passesReportsOnAndOwnsThePath()
{
    // The QPointer becomes null once the CountingPath is deleted, which shows that the wrapper
    // owns it.
    QPointer<CountingPath> inner = new CountingPath;
    {
        DeferredNetworkPath path(inner);
        QSignalSpy spy(&path, &NetworkPath::pathChanged);
        QVERIFY(!path.current());
        path.start();
        path.release();
        inner->say({true, QStringLiteral("wlan0")});
        // Two equal reports in a row give one pathChanged, so three reports count as two changes.
        inner->say({true, QStringLiteral("wlan0")});
        inner->say({false, QStringLiteral("eth0")});
        QCOMPARE(spy.size(), 2);
        QCOMPARE(path.current(), (NetworkPathReport{false, QStringLiteral("eth0")}));
    }
    QVERIFY(!inner);
}

ZZ_TEST_MAIN(tst_DeferredNetworkPath)
#include "tst_DeferredNetworkPath.moc"
