#pragma once

#include "platform/Mpris.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QString>
#include <QVariant>

// A client's side of the player's MPRIS object. Calls are asynchronous and wait in an event loop, because
// the player under test answers from the test's own thread.

inline QDBusMessage mprisCall(QDBusConnection &bus, const QDBusMessage &message)
{
    QDBusPendingCall pending = bus.asyncCall(message, 5000);
    QDBusPendingCallWatcher watcher(pending);
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!pending.isFinished())
        finished.wait(6000);
    return pending.reply();
}

// One property as a client reads it; invalid when the call fails.
inline QVariant mprisProperty(QDBusConnection &bus, const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(Mpris::busName, Mpris::objectPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = mprisCall(bus, get);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}
