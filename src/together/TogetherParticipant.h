#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Someone in a listening session, the host included.
struct TogetherParticipant
{
    QString id;
    QString name;
    bool isHost = false;
    bool isPending = false;
    bool isConnected = false;

    // Every member is required.
    static std::optional<TogetherParticipant> fromJson(const QJsonValue &value);

    friend bool operator==(const TogetherParticipant &, const TogetherParticipant &) = default;
};
