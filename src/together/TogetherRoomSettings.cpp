/*
 * Reads the host's three guest permissions; all three are read first, then one reader check
 * decides, so any missing or mistyped flag gives no settings.
 */
#include "together/TogetherRoomSettings.h"

#include "platform/JsonReader.h"

std::optional<TogetherRoomSettings> TogetherRoomSettings::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    TogetherRoomSettings settings;
    settings.allowGuestsToAddTracks = reader.boolean(QStringLiteral("allowGuestsToAddTracks"));
    settings.allowGuestsToControlPlayback = reader.boolean(QStringLiteral("allowGuestsToControlPlayback"));
    settings.requireHostApprovalToJoin = reader.boolean(QStringLiteral("requireHostApprovalToJoin"));
    if (!reader.ok())
        return std::nullopt;
    return settings;
}
