/*
 * Writes a session as a JSON object of four strings, with the user id as UuidText text. It reads
 * the session back through JsonReader and gives nothing when any key fails.
 */
#include "account/FennSession.h"

#include "platform/JsonReader.h"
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
    JsonReader reader(value);
    FennSession session;
    session.accessToken = reader.string(accessTokenKey);
    session.refreshToken = reader.string(refreshTokenKey);
    session.userID = reader.uuid(userIDKey);
    session.email = reader.string(emailKey);
    // ok() is checked once, after all four reads, so one bad key voids the whole session.
    if (!reader.ok())
        return std::nullopt;
    return session;
}

std::optional<FennSession> FennSession::fromJsonText(const QByteArray &text)
{
    const auto value = JsonReader::parse(text);
    // Text that does not parse gives nothing, the same as a malformed object.
    return value ? fromJson(*value) : std::nullopt;
}
