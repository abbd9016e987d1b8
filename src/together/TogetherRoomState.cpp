/*
 * Reads the whole room from the host's message: ids, participants, settings, queue and playback,
 * all required, each list entry read through its own fromJson.
 */
#include "together/TogetherRoomState.h"

#include "platform/JsonReader.h"

std::optional<TogetherRoomState> TogetherRoomState::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    TogetherRoomState state;
    state.sessionId = reader.string(QStringLiteral("sessionId"));
    state.hostId = reader.string(QStringLiteral("hostId"));
    state.participants = reader.list(QStringLiteral("participants"), &TogetherParticipant::fromJson);
    // The settings object is read by its own fromJson, so its failure is checked apart from this
    // reader's ok().
    const auto settings = TogetherRoomSettings::fromJson(reader.object(QStringLiteral("settings")));
    state.queue = reader.list(QStringLiteral("queue"), &TogetherTrack::fromJson);
    state.queueHash = reader.string(QStringLiteral("queueHash"));
    state.currentIndex = reader.integer(QStringLiteral("currentIndex"));
    state.isPlaying = reader.boolean(QStringLiteral("isPlaying"));
    state.positionMs = reader.integer(QStringLiteral("positionMs"));
    state.repeatMode = reader.integer(QStringLiteral("repeatMode"));
    state.shuffleEnabled = reader.boolean(QStringLiteral("shuffleEnabled"));
    state.sentAtElapsedRealtimeMs = reader.integer(QStringLiteral("sentAtElapsedRealtimeMs"));
    if (!reader.ok() || !settings)
        return std::nullopt;
    // Settings are copied in only after both checks pass.
    state.settings = *settings;
    return state;
}
