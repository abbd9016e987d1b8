/*
 * Declares the guest permissions the host sends, exposed as constant properties so views can read
 * them from a value type.
 */
#pragma once

#include <QJsonValue>
#include <QMetaType>

#include <optional>

// The host's permissions for guests.
struct TogetherRoomSettings
{
    Q_GADGET
    Q_PROPERTY(bool allowGuestsToAddTracks MEMBER allowGuestsToAddTracks CONSTANT)
    Q_PROPERTY(bool allowGuestsToControlPlayback MEMBER allowGuestsToControlPlayback CONSTANT)
    Q_PROPERTY(bool requireHostApprovalToJoin MEMBER requireHostApprovalToJoin CONSTANT)

public:
    bool allowGuestsToAddTracks = false;
    bool allowGuestsToControlPlayback = false;
    bool requireHostApprovalToJoin = false;

    // Every member is required.
    static std::optional<TogetherRoomSettings> fromJson(const QJsonValue &value);

    // Member-wise equality; the room's defaulted equality depends on it to compare settings.
    friend bool operator==(const TogetherRoomSettings &, const TogetherRoomSettings &) = default;
};
