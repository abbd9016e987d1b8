#pragma once

#include "together/TogetherParticipant.h"
#include "together/TogetherRoomSettings.h"
#include "together/TogetherTrack.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The room as the host describes it. Times are milliseconds.
struct TogetherRoomState
{
    QString sessionId;
    QString hostId;
    QList<TogetherParticipant> participants;
    TogetherRoomSettings settings;
    QList<TogetherTrack> queue;
    QString queueHash;
    qint64 currentIndex = 0;
    bool isPlaying = false;
    qint64 positionMs = 0;
    qint64 repeatMode = 0;
    bool shuffleEnabled = false;
    qint64 sentAtElapsedRealtimeMs = 0;

    // Every member is required; one that is missing or of another type fails the whole state.
    static std::optional<TogetherRoomState> fromJson(const QJsonValue &value);

    friend bool operator==(const TogetherRoomState &, const TogetherRoomState &) = default;
};
