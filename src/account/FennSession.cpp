#include "account/FennSession.h"

#include <QJsonDocument>

namespace {

const QString accessTokenKey = QStringLiteral("accessToken");
const QString refreshTokenKey = QStringLiteral("refreshToken");
const QString userIDKey = QStringLiteral("userID");
const QString emailKey = QStringLiteral("email");

} // namespace

QString FennSession::userIDText() const
{
    return userID.toString(QUuid::WithoutBraces).toUpper();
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
    const auto id = uuidFromText(userID.toString());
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

std::optional<QUuid> FennSession::uuidFromText(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}
