#include "together/TogetherIncomingMessage.h"

#include "together/TogetherJson.h"

#include <QJsonDocument>

std::optional<TogetherIncomingMessage> TogetherIncomingMessage::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto type = TogetherJson::string(object, QStringLiteral("type"));
    if (!type)
        return std::nullopt;

    TogetherIncomingMessage message;
    if (*type == QStringLiteral("server_welcome")) {
        message.type = Type::ServerWelcome;
        message.participantId = TogetherJson::string(object, QStringLiteral("participantId"));
        message.isPending = TogetherJson::boolean(object, QStringLiteral("isPending")) == true;
    } else if (*type == QStringLiteral("room_state")) {
        message.type = Type::RoomState;
        message.state = TogetherRoomState::fromJson(object.value(QStringLiteral("state")));
        if (!message.state)
            return std::nullopt;
    } else if (*type == QStringLiteral("join_decision")) {
        message.type = Type::JoinDecision;
        message.approved = TogetherJson::boolean(object, QStringLiteral("approved")) == true;
    } else if (*type == QStringLiteral("kick")) {
        message.type = Type::Kick;
    } else if (*type == QStringLiteral("ban")) {
        message.type = Type::Ban;
    } else if (*type == QStringLiteral("server_error")) {
        message.type = Type::ServerError;
        message.message = TogetherJson::string(object, QStringLiteral("message"));
    } else {
        return std::nullopt;
    }
    return message;
}
