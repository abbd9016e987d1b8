#include "together/TogetherRoomSettings.h"

#include "together/TogetherJson.h"

std::optional<TogetherRoomSettings> TogetherRoomSettings::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto addTracks = TogetherJson::boolean(object, QStringLiteral("allowGuestsToAddTracks"));
    const auto controlPlayback = TogetherJson::boolean(object, QStringLiteral("allowGuestsToControlPlayback"));
    const auto requireApproval = TogetherJson::boolean(object, QStringLiteral("requireHostApprovalToJoin"));
    if (!addTracks || !controlPlayback || !requireApproval)
        return std::nullopt;
    return TogetherRoomSettings{*addTracks, *controlPlayback, *requireApproval};
}
