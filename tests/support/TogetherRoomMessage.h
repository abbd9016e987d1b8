/*
 * Builds the JSON object a host sends as "room_state", for tests that feed a room to the code
 * under test: a test sets only the members it cares about and calls message(), and everything else
 * comes out fixed, with host "h1" and no approval needed to join.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// A host's "room_state" message, with the fields the tests vary. Session "s1", host "h1".
struct TogetherRoomMessage
{
    QString sessionId = QStringLiteral("s1");
    // Empty unless a test fills it; currentIndex is written as given, with no check against the
    // queue's length.
    QJsonArray queue;
    qint64 currentIndex = 0;
    bool isPlaying = true;
    qint64 positionMs = 0;
    bool allowControl = true;
    bool allowAddTracks = false;
    // By default the host "h1" and one guest "p2" who is already admitted, both connected.
    QJsonArray participants{participant(QStringLiteral("h1"), false, true), participant(QStringLiteral("p2"), false)};

    // The name is the id itself, and every participant built here is connected.
    static QJsonObject participant(const QString &id, bool pending, bool host = false)
    {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), id},
                           {QStringLiteral("isHost"), host},
                           {QStringLiteral("isPending"), pending},
                           {QStringLiteral("isConnected"), true}};
    }

    QJsonObject message() const
    {
        const QJsonObject settings{{QStringLiteral("allowGuestsToAddTracks"), allowAddTracks},
                                   {QStringLiteral("allowGuestsToControlPlayback"), allowControl},
                                   {QStringLiteral("requireHostApprovalToJoin"), false}};
        // hostId stays "h1" whatever participants holds, and queueHash, repeatMode, shuffleEnabled
        // and sentAtElapsedRealtimeMs never vary.
        const QJsonObject state{{QStringLiteral("sessionId"), sessionId},
                                {QStringLiteral("hostId"), QStringLiteral("h1")},
                                {QStringLiteral("participants"), participants},
                                {QStringLiteral("settings"), settings},
                                {QStringLiteral("queue"), queue},
                                {QStringLiteral("queueHash"), QStringLiteral("hash")},
                                {QStringLiteral("currentIndex"), currentIndex},
                                {QStringLiteral("isPlaying"), isPlaying},
                                {QStringLiteral("positionMs"), positionMs},
                                {QStringLiteral("repeatMode"), 0},
                                {QStringLiteral("shuffleEnabled"), false},
                                {QStringLiteral("sentAtElapsedRealtimeMs"), 1000}};
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("room_state")}, {QStringLiteral("state"), state}};
    }
};
