#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// The signed-in user's backend session. Kept as JSON in the keychain between runs.
struct FennSession
{
    Q_GADGET
    // The tokens stay out of the views.
    Q_PROPERTY(QString userID READ userIDText)
    Q_PROPERTY(QString email MEMBER email)

public:
    QString accessToken;
    QString refreshToken;
    QUuid userID;
    QString email;

    // Upper-case hyphenated: the owner key of the per-user records and the value of the backend's row filters.
    QString userIDText() const;

    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    // All four keys are required, texts all; "userID" must be a hyphenated UUID in either case.
    static std::optional<FennSession> fromJson(const QJsonValue &value);
    static std::optional<FennSession> fromJsonText(const QByteArray &text);
};

Q_DECLARE_METATYPE(FennSession)
