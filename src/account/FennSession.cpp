#include "account/FennSession.h"

#include "platform/UuidText.h"

#include <QJsonDocument>

namespace {

const QString accessTokenKey = QStringLiteral("accessToken");
const QString refreshTokenKey = QStringLiteral("refreshToken");
const QString userIDKey = QStringLiteral("userID");
const QString emailKey = QStringLiteral("email");

} // namespace

QString FennSession::userIDText() const
{
    return UuidText::format(userID);
}

QJsonObject FennSession::toJson() const
{
    return {
        {accessTokenKey, accessToken},
        {refreshTokenKey, refreshToken},
        {userIDKey, userIDText()},
        {emailKey, email},
    };
}

QByteArray FennSession::toJsonText() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<FennSession> FennSession::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue accessToken = object.value(accessTokenKey);
    const QJsonValue refreshToken = object.value(refreshTokenKey);
    const QJsonValue userID = object.value(userIDKey);
    const QJsonValue email = object.value(emailKey);
    if (!accessToken.isString() || !refreshToken.isString() || !userID.isString() || !email.isString())
        return std::nullopt;
    const auto id = UuidText::parse(userID.toString());
    if (!id)
        return std::nullopt;
    return FennSession{accessToken.toString(), refreshToken.toString(), *id, email.toString()};
}

std::optional<FennSession> FennSession::fromJsonText(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return fromJson(document.object());
}
