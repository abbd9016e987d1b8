#include "together/TogetherParticipant.h"

#include "together/TogetherJson.h"

std::optional<TogetherParticipant> TogetherParticipant::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = TogetherJson::string(object, QStringLiteral("id"));
    const auto name = TogetherJson::string(object, QStringLiteral("name"));
    const auto isHost = TogetherJson::boolean(object, QStringLiteral("isHost"));
    const auto isPending = TogetherJson::boolean(object, QStringLiteral("isPending"));
    const auto isConnected = TogetherJson::boolean(object, QStringLiteral("isConnected"));
    if (!id || !name || !isHost || !isPending || !isConnected)
        return std::nullopt;
    return TogetherParticipant{*id, *name, *isHost, *isPending, *isConnected};
}
