#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <optional>

// Someone in a listening session, the host included.
struct TogetherParticipant
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isHost MEMBER isHost CONSTANT)
    Q_PROPERTY(bool isPending MEMBER isPending CONSTANT)
    Q_PROPERTY(bool isConnected MEMBER isConnected CONSTANT)

public:
    QString id;
    QString name;
    bool isHost = false;
    bool isPending = false;
    bool isConnected = false;

    // Every member is required. The name is kept as OutsideName shows it.
    static std::optional<TogetherParticipant> fromJson(const QJsonValue &value);

    friend bool operator==(const TogetherParticipant &, const TogetherParticipant &) = default;
};
