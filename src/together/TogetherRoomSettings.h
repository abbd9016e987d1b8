#pragma once

#include <QJsonValue>

#include <optional>

// The host's permissions for guests.
struct TogetherRoomSettings
{
    bool allowGuestsToAddTracks = false;
    bool allowGuestsToControlPlayback = false;
    bool requireHostApprovalToJoin = false;

    // Every member is required.
    static std::optional<TogetherRoomSettings> fromJson(const QJsonValue &value);

    friend bool operator==(const TogetherRoomSettings &, const TogetherRoomSettings &) = default;
};
