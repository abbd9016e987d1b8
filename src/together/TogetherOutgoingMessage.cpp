/*
 * Builds the JSON objects the guest sends to the host and turns them into text. Each builder fills
 * a fixed set of members, with "type" naming the message and the session id carried by all four
 * messages. controlAction turns a transport command into the nested action of a control request,
 * encode writes any object as one compact line of UTF-8 JSON, and uptimeMilliseconds gives the
 * monotonic reading that heartbeats carry.
 */
#include "together/TogetherOutgoingMessage.h"

#include <QJsonDocument>

#include <cmath>
#include <ctime>

namespace {
const QString typeKey = QStringLiteral("type");
const QString sessionKeyName = QStringLiteral("sessionId");
const QString participantKeyName = QStringLiteral("participantId");
} // namespace

QJsonObject TogetherOutgoingMessage::clientHello(const QString &sessionId, const QString &sessionKey,
                                                 const QString &clientId, const QString &displayName)
{
    return QJsonObject{
        {typeKey, QStringLiteral("client_hello")},
        {QStringLiteral("protocolVersion"), 1},
        {sessionKeyName, sessionId},
        {QStringLiteral("sessionKey"), sessionKey},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("displayName"), displayName},
    };
}

QJsonObject TogetherOutgoingMessage::heartbeatPing(const QString &sessionId, qint64 uptimeMs)
{
    // The one uptime reading is sent twice, as the ping's id and as the client's clock time.
    return QJsonObject{
        {typeKey, QStringLiteral("heartbeat_ping")},
        {sessionKeyName, sessionId},
        {QStringLiteral("pingId"), uptimeMs},
        {QStringLiteral("clientElapsedRealtimeMs"), uptimeMs},
    };
}

QJsonObject TogetherOutgoingMessage::controlRequest(const QString &sessionId, const QString &participantId,
                                                    const QJsonObject &action)
{
    return QJsonObject{
        {typeKey, QStringLiteral("control_request")},
        {sessionKeyName, sessionId},
        {participantKeyName, participantId},
        {QStringLiteral("action"), action},
    };
}

QJsonObject TogetherOutgoingMessage::clientLeave(const QString &sessionId, const QString &participantId)
{
    return QJsonObject{
        {typeKey, QStringLiteral("client_leave")},
        {sessionKeyName, sessionId},
        {participantKeyName, participantId},
    };
}

std::optional<QJsonObject> TogetherOutgoingMessage::controlAction(const TransportCommand &control)
{
    switch (control.kind) {
    case TransportCommand::Kind::Play:
        return QJsonObject{{typeKey, QStringLiteral("play")}};
    case TransportCommand::Kind::Pause:
        return QJsonObject{{typeKey, QStringLiteral("pause")}};
    case TransportCommand::Kind::Next:
        return QJsonObject{{typeKey, QStringLiteral("skip_next")}};
    case TransportCommand::Kind::Previous:
        return QJsonObject{{typeKey, QStringLiteral("skip_previous")}};
    case TransportCommand::Kind::Seek: {
        // Seconds become whole milliseconds, truncated toward zero: 1.2345 s gives 1234 ms, and
        // -0.0009 s gives 0.
        const double milliseconds = std::trunc(control.seconds * 1000);
        // 2^63 is exactly representable; every finite double below it and at or above -2^63 converts.
        constexpr double limit = 9223372036854775808.0;
        // NaN and infinities fail isfinite; the range test is needed because converting a double
        // outside qint64's range to qint64 is undefined.
        if (!std::isfinite(milliseconds) || milliseconds >= limit || milliseconds < -limit)
            return std::nullopt;
        return QJsonObject{{typeKey, QStringLiteral("seek_to")}, {QStringLiteral("positionMs"), qint64(milliseconds)}};
    }
    }
    // Reached for any kind the switch does not list, so such a command sends no action.
    return std::nullopt;
}

QString TogetherOutgoingMessage::encode(const QJsonObject &message)
{
    // Compact output holds no newlines, so each message is a single line of text.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

qint64 TogetherOutgoingMessage::uptimeMilliseconds()
{
    // The monotonic clock does not move when the wall clock is set; nanoseconds are cut to whole
    // milliseconds, so 5 s and 999999999 ns give 5999.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
