/*
 * Tests how the system network path finds the interface that carries the default route and whether
 * that interface is wireless. Route tables are built as text in the layout of Linux's
 * /proc/net/route. They are either parsed directly or written to a temporary file beside a fake
 * sysfs net folder that the watcher is pointed at. The last test changes real routes inside a
 * private network namespace, to check that changes are heard when they happen.
 */
#include "platform/NetworkPath.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QNetworkInformation>
#include <QTemporaryDir>

#include <sched.h>

namespace {

// The /proc/net/route header; its columns are tab-separated, like each row route builds.
const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Builds one row with a fixed gateway and zero counters; only interface, destination, flags,
// metric and mask vary between rows.
QByteArray route(const char *iface, const char *destination, const char *flags, int metric, const char *mask)
{
    return QByteArray(iface) + '\t' + destination + "\t0101A8C0\t" + flags + "\t0\t0\t" + QByteArray::number(metric)
        + '\t' + mask + "\t0\t0\t0\n";
}

} // namespace

class tst_NetworkPath : public QObject
{
    Q_OBJECT

private slots:
    void defaultRoute_data();
    void defaultRoute();
    void wirelessFromSysfs_data();
    void wirelessFromSysfs();
    void hearsRouteChanges();
};

void tst_NetworkPath::defaultRoute_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("interface");

    QTest::newRow("no routes") << header << QString();
    QTest::newRow("only a subnet route") << header + route("eth0", "0001A8C0", "0001", 100, "00FFFFFF") << QString();
    QTest::newRow("default over wlan") << header + route("eth0", "0001A8C0", "0001", 100, "00FFFFFF")
                                              + route("wlp2s0", "00000000", "0003", 600, "00000000")
                                       << QStringLiteral("wlp2s0");
    // Two default routes: metric 100 beats 600, so enp3s0 is chosen.
    QTest::newRow("lowest metric wins") << header + route("wlp2s0", "00000000", "0003", 600, "00000000")
                                               + route("enp3s0", "00000000", "0003", 100, "00000000")
                                        << QStringLiteral("enp3s0");
    // The same row as the working default except for flags 0002, and it must not count.
    QTest::newRow("route that is down") << header + route("wlp2s0", "00000000", "0002", 600, "00000000") << QString();
}

void tst_NetworkPath::defaultRoute()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, interface);
    QCOMPARE(SystemNetworkPath::defaultRouteInterface(table), interface);
}

void tst_NetworkPath::wirelessFromSysfs_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("wifi");

    QTest::newRow("wireless folder") << "wireless" << true;
    QTest::newRow("phy80211 link") << "phy80211" << true;
    QTest::newRow("wired") << "" << false;
}

void tst_NetworkPath::wirelessFromSysfs()
{
    QFETCH(QString, marker);
    QFETCH(bool, wifi);

    QTemporaryDir dir;
    const QString routes = dir.filePath(QStringLiteral("route"));
    QFile file(routes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header + route("if0", "00000000", "0003", 100, "00000000"));
    file.close();
    QDir().mkpath(dir.filePath(QStringLiteral("net/if0")));
    if (!marker.isEmpty())
        QDir().mkpath(dir.filePath(QStringLiteral("net/if0/") + marker));

    // Reads the given route file and net folder instead of the system's, so the test decides what
    // is there; nothing is known before start.
    SystemNetworkPath path(nullptr, routes, dir.filePath(QStringLiteral("net")));
    QVERIFY(!path.current().has_value());
    QSignalSpy spy(&path, &NetworkPath::pathChanged);
    path.start();
    // The first answer comes as a pathChanged signal after start, not from start itself.
    QVERIFY(spy.wait(2000));
    QCOMPARE(path.current()->interfaceName, QStringLiteral("if0"));
    // A machine with NetworkManager answers from its transport medium instead of sysfs.
    if (!QNetworkInformation::instance() || !QNetworkInformation::instance()->supports(QNetworkInformation::Feature::TransportMedium))
        QCOMPARE(path.current()->usesWiFi, wifi);
}

void tst_NetworkPath::hearsRouteChanges()
{
    // A private network namespace gives this process a route table of its own to change.
    if (::unshare(CLONE_NEWNET) != 0)
        QSKIP("making a private network namespace needs CAP_SYS_ADMIN");
    const auto ip = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
    };
    // A new namespace's loopback starts down; it is brought up so a route can be added through it.
    QVERIFY(ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}));

    SystemNetworkPath path;
    QSignalSpy spy(&path, &NetworkPath::pathChanged);
    path.start();
    QVERIFY(spy.wait(2000));
    // With no default route, a path is still reported, with an empty interface name.
    QCOMPARE(path.current()->interfaceName, QString());

    // Heard at once, not at some later poll: an idle player must not have to wake to notice.
    QVERIFY(ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("dev"),
                QStringLiteral("lo")}));
    QVERIFY(spy.wait(1000));
    QCOMPARE(path.current()->interfaceName, QStringLiteral("lo"));

    QVERIFY(ip({QStringLiteral("route"), QStringLiteral("del"), QStringLiteral("default")}));
    QVERIFY(spy.wait(1000));
    QCOMPARE(path.current()->interfaceName, QString());
}

ZZ_TEST_MAIN(tst_NetworkPath)
#include "tst_NetworkPath.moc"
