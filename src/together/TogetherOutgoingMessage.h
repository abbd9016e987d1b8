#pragma once

#include "playback/TransportCommand.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The messages this guest sends to the host, each one JSON object sent as one text frame.
struct TogetherOutgoingMessage
{
    static QJsonObject clientHello(const QString &sessionId, const QString &sessionKey, const QString &clientId,
                                   const QString &displayName);
    static QJsonObject heartbeatPing(const QString &sessionId, qint64 uptimeMs);
    static QJsonObject controlRequest(const QString &sessionId, const QString &participantId, const QJsonObject &action);
    static QJsonObject clientLeave(const QString &sessionId, const QString &participantId);

    // The "action" member of a control request, or nothing for a seek whose position cannot be written
    // as whole milliseconds (not finite, or beyond the 64-bit range).
    static std::optional<QJsonObject> controlAction(const TransportCommand &control);

    // Compact JSON text of one message.
    static QString encode(const QJsonObject &message);

    // Milliseconds since the system started (monotonic clock), truncated: the heartbeat's clock reading.
    static qint64 uptimeMilliseconds();
};
