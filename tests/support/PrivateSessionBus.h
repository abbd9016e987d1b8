#pragma once

#include <QProcess>
#include <QString>

// A dbus-daemon of the test's own, so that bus tests neither need a session bus nor meet other tests on it.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    // Empty when the daemon did not start.
    QString address() const { return m_address; }
    // The environment of a child process that should use this bus as its session bus.
    QProcessEnvironment clientEnvironment() const;

private:
    QProcess m_daemon;
    QString m_address;
};
