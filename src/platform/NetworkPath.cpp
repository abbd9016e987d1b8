/*
 * Works out which interface carries the default route and whether it is wireless, and hands each
 * result to NetworkPath::report, which drops repeats. start() loads a Qt network-information
 * backend that knows the transport medium when one is available, schedules a first poll on the
 * event loop, and subscribes to the kernel's link and route announcements over netlink. A
 * five-second timer polls only when that socket cannot be opened. Every trigger ends in poll(),
 * which rereads the route table.
 */
#include "platform/NetworkPath.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInformation>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

void NetworkPath::report(const NetworkPathReport &report)
{
    // Equal reports are dropped, so pathChanged fires only on a real change; the first report
    // always goes out because nothing is current yet.
    if (m_current && *m_current == report)
        return;
    m_current = report;
    emit pathChanged(report);
}

SystemNetworkPath::SystemNetworkPath(QObject *parent, QString routeTable, QString classNet)
    : NetworkPath(parent)
    , m_routeTable(std::move(routeTable))
    , m_classNet(std::move(classNet))
{
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &SystemNetworkPath::poll);
}

SystemNetworkPath::~SystemNetworkPath()
{
    delete m_announcements;
    if (m_socket >= 0)
        ::close(m_socket);
}

void SystemNetworkPath::start()
{
    // Only a backend that knows the transport medium can tell Wi-Fi; the others report reachability only.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium)) {
        if (auto *information = QNetworkInformation::instance();
            information && information->supports(QNetworkInformation::Feature::TransportMedium)) {
            m_useMedium = true;
            connect(information, &QNetworkInformation::transportMediumChanged, this, &SystemNetworkPath::poll);
        }
    }
    // Deferred to the event loop so that a receiver connected right after start() still gets the
    // first report.
    QTimer::singleShot(0, this, &SystemNetworkPath::poll);
    if (!listenToKernel())
        m_timer.start();
}

bool SystemNetworkPath::listenToKernel()
{
    // A second start() keeps the existing socket.
    if (m_announcements)
        return true;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Joining these multicast groups makes the kernel send a message on every link or route
    // change.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    m_socket = fd;
    m_announcements = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_announcements, &QSocketNotifier::activated, this, &SystemNetworkPath::kernelAnnounced);
    return true;
}

void SystemNetworkPath::kernelAnnounced()
{
    // The messages themselves are not read: a burst of them (an interface coming up adds several
    // routes) ends in one re-read of the table. An overflow (ENOBUFS) also means "something changed".
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        // The socket is non-blocking, so the loop drains every queued message and stops at the
        // first empty read or other error, such as EAGAIN once the queue is empty.
        if (got > 0 || (got < 0 && (errno == EINTR || errno == ENOBUFS)))
            continue;
        break;
    }
    poll();
}

void SystemNetworkPath::poll()
{
    NetworkPathReport routes = fromRoutes();
    if (m_useMedium) {
        if (auto *information = QNetworkInformation::instance())
            routes.usesWiFi = information->transportMedium() == QNetworkInformation::TransportMedium::WiFi;
    }
    report(routes);
}

QString SystemNetworkPath::defaultRouteInterface(const QByteArray &routeTable)
{
    const QList<QByteArray> lines = routeTable.split('\n');
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the default route has
    // destination and mask 0. The lowest metric wins, as the kernel picks it.
    QString best;
    long bestMetric = -1;
    // Starts at 1 to skip the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
        if (columns.size() < 8)
            continue;
        bool flagsOk = false;
        const int flags = columns.at(3).toInt(&flagsOk, 16);
        // Bit 0x1 is RTF_UP; a route that is down, or whose flags fail to parse as hex, is
        // skipped.
        const bool up = flagsOk && (flags & 0x1);
        if (!up || columns.at(1) != "00000000" || columns.at(7) != "00000000")
            continue;
        // Example: default routes with metrics 600 and 100 give the one with 100; on a tie the
        // earlier line stays.
        const long metric = columns.at(6).toLong();
        if (bestMetric < 0 || metric < bestMetric) {
            bestMetric = metric;
            best = QString::fromLatin1(columns.at(0));
        }
    }
    return best;
}

NetworkPathReport SystemNetworkPath::fromRoutes() const
{
    QFile file(m_routeTable);
    // An unreadable table or no default route gives the empty report: not Wi-Fi, no interface.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString interface = defaultRouteInterface(file.readAll());
    if (interface.isEmpty())
        return {};
    const QString base = m_classNet + QLatin1Char('/') + interface;
    // Either sysfs entry marks the interface as wireless.
    const bool wireless = QFileInfo::exists(base + QStringLiteral("/wireless"))
        || QFileInfo::exists(base + QStringLiteral("/phy80211"));
    return {wireless, interface};
}
