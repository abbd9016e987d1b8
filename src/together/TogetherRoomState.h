/*
 * Declares the room's state as the host sends it, exposed to views as a value type with read-only
 * properties. The two lists are exposed only as counts; views get the participants through the
 * participant list model instead.
 */
#pragma once

#include "together/TogetherParticipant.h"
#include "together/TogetherRoomSettings.h"
#include "together/TogetherTrack.h"

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The room as the host describes it. Times are milliseconds.
struct TogetherRoomState
{
    Q_GADGET
    Q_PROPERTY(QString sessionId MEMBER sessionId CONSTANT)
    Q_PROPERTY(QString hostId MEMBER hostId CONSTANT)
    Q_PROPERTY(TogetherRoomSettings settings MEMBER settings CONSTANT)
    Q_PROPERTY(int participantCount READ participantCount CONSTANT)
    Q_PROPERTY(int queueCount READ queueCount CONSTANT)
    Q_PROPERTY(qint64 currentIndex MEMBER currentIndex CONSTANT)
    Q_PROPERTY(bool isPlaying MEMBER isPlaying CONSTANT)
    Q_PROPERTY(qint64 positionMs MEMBER positionMs CONSTANT)
    Q_PROPERTY(qint64 repeatMode MEMBER repeatMode CONSTANT)
    Q_PROPERTY(bool shuffleEnabled MEMBER shuffleEnabled CONSTANT)

public:
    QString sessionId;
    QString hostId;
    QList<TogetherParticipant> participants;
    TogetherRoomSettings settings;
    QList<TogetherTrack> queue;
    QString queueHash;
    // Taken as the host sends it, possibly outside the queue; apply clamps it before use.
    qint64 currentIndex = 0;
    bool isPlaying = false;
    qint64 positionMs = 0;
    qint64 repeatMode = 0;
    bool shuffleEnabled = false;
    // The host's send time, read and compared but not exposed as a property.
    qint64 sentAtElapsedRealtimeMs = 0;

    // Every member is required; one that is missing or of another type fails the whole state.
    static std::optional<TogetherRoomState> fromJson(const QJsonValue &value);

    // Used by setRoom to skip a state equal to the one already held.
    friend bool operator==(const TogetherRoomState &, const TogetherRoomState &) = default;

    // Sizes are qsizetype and narrowed to int for the properties.
    int participantCount() const { return int(participants.size()); }
    int queueCount() const { return int(queue.size()); }
};
