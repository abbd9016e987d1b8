#pragma once

#include <QObject>
#include <QString>
#include <QSocketNotifier>
#include <QTimer>

#include <optional>

// What the machine's current network path runs over, as far as choosing to download goes.
struct NetworkPathReport
{
    bool usesWiFi = false;
    QString interfaceName; // the default route's interface; empty when there is none

    friend bool operator==(const NetworkPathReport &, const NetworkPathReport &) = default;
};

// Watches the network path. The first report comes from the event loop after start(); later ones only
// when the path changes. Subclasses are the system's watcher and test doubles.
class NetworkPath : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    // The last report; absent before the first one.
    std::optional<NetworkPathReport> current() const { return m_current; }

signals:
    void pathChanged(const NetworkPathReport &report);

protected:
    void report(const NetworkPathReport &report);

private:
    std::optional<NetworkPathReport> m_current;
};

// The system's path: NetworkManager's transport medium when Qt can reach it; otherwise the interface of
// the default route (/proc/net/route), counted as Wi-Fi when sysfs marks it wireless. Re-read when the
// kernel announces a route or link change, so an idle player never wakes for it; polled only where the
// kernel's route announcements cannot be heard.
class SystemNetworkPath : public NetworkPath
{
    Q_OBJECT
public:
    explicit SystemNetworkPath(QObject *parent = nullptr, QString routeTable = QStringLiteral("/proc/net/route"),
                               QString classNet = QStringLiteral("/sys/class/net"));
    ~SystemNetworkPath() override;

    void start() override;

    // The interface of the default route in a /proc/net/route text; empty when none.
    static QString defaultRouteInterface(const QByteArray &routeTable);

private:
    void poll();
    bool listenToKernel();
    void kernelAnnounced();
    NetworkPathReport fromRoutes() const;

    QString m_routeTable;
    QString m_classNet;
    QTimer m_timer;
    QSocketNotifier *m_announcements = nullptr;
    int m_socket = -1;
    bool m_useMedium = false;
};
