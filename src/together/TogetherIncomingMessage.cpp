/*
 * Turns one JSON frame from the host into a typed message, keeping only the fields its type uses
 * and rejecting anything unparsable or of an unknown type.
 */
#include "together/TogetherIncomingMessage.h"

#include "platform/JsonReader.h"

std::optional<TogetherIncomingMessage> TogetherIncomingMessage::decode(const QByteArray &bytes)
{
    // Bytes that do not parse become a null value, so reading the type fails and the frame is
    // dropped.
    JsonReader reader(JsonReader::parse(bytes).value_or(QJsonValue()));
    const QString type = reader.string(QStringLiteral("type"));
    if (!reader.ok())
        return std::nullopt;

    // Past the type, a member of another type reads as absent rather than losing the message: the reader's
    // failure is not asked for.
    TogetherIncomingMessage message;
    if (type == QStringLiteral("server_welcome")) {
        message.type = Type::ServerWelcome;
        message.participantId = reader.optionalString(QStringLiteral("participantId"));
        message.isPending = reader.optionalBool(QStringLiteral("isPending")).value_or(false);
    } else if (type == QStringLiteral("room_state")) {
        message.type = Type::RoomState;
        // Only this type needs its payload to decode; a room state that fails drops the whole
        // message.
        message.state = TogetherRoomState::fromJson(reader.object(QStringLiteral("state")));
        if (!message.state)
            return std::nullopt;
    } else if (type == QStringLiteral("join_decision")) {
        message.type = Type::JoinDecision;
        message.approved = reader.optionalBool(QStringLiteral("approved")).value_or(false);
    } else if (type == QStringLiteral("kick")) {
        // Kick and ban carry nothing beyond their type.
        message.type = Type::Kick;
    } else if (type == QStringLiteral("ban")) {
        message.type = Type::Ban;
    } else if (type == QStringLiteral("server_error")) {
        message.type = Type::ServerError;
        message.message = reader.optionalString(QStringLiteral("message"));
    } else {
        return std::nullopt;
    }
    return message;
}
