#include "account/BackendRecords.h"

#include "platform/UuidText.h"

#include "account/FennSession.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

std::optional<QJsonDocument> parse(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// Absent or null gives an empty optional; a text gives it; anything else is a decoding failure.
template <typename T> bool readOptional(const QJsonObject &object, const QString &key, std::optional<T> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            return false;
        out = value.toString();
    } else {
        static_assert(std::is_same_v<T, bool>);
        if (!value.isBool())
            return false;
        out = value.toBool();
    }
    return true;
}

} // namespace

std::optional<AuthUser> AuthUser::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    if (!idValue.isString())
        return std::nullopt;
    const auto id = UuidText::parse(idValue.toString());
    if (!id)
        return std::nullopt;
    AuthUser user{*id, std::nullopt};
    if (!readOptional(object, QStringLiteral("email"), user.email))
        return std::nullopt;
    return user;
}

std::optional<AuthResponse> AuthResponse::decode(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    AuthResponse response;
    if (!readOptional(object, QStringLiteral("access_token"), response.accessToken)
        || !readOptional(object, QStringLiteral("refresh_token"), response.refreshToken))
        return std::nullopt;
    const QJsonValue user = object.value(QStringLiteral("user"));
    if (!user.isUndefined() && !user.isNull()) {
        response.user = AuthUser::fromJson(user);
        if (!response.user)
            return std::nullopt;
    }
    return response;
}

std::optional<SupabaseError> SupabaseError::decode(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    SupabaseError error;
    std::optional<QString> message;
    if (!readOptional(object, QStringLiteral("message"), message)
        || !readOptional(object, QStringLiteral("error_description"), error.errorDescription))
        return std::nullopt;
    error.message = message ? message : error.errorDescription;
    return error;
}

std::optional<QList<Profile>> Profile::decodeList(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document || !document->isArray())
        return std::nullopt;
    QList<Profile> rows;
    for (const QJsonValue &element : document->array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        Profile row;
        if (!readOptional(object, QStringLiteral("avatar_url"), row.avatarURL)
            || !readOptional(object, QStringLiteral("onboarded"), row.onboarded))
            return std::nullopt;
        rows.append(row);
    }
    return rows;
}

QJsonObject PreferredArtistWrite::toJson() const
{
    QJsonObject object{
        {QStringLiteral("user_id"), userID},
        {QStringLiteral("artist_id"), artistID},
        {QStringLiteral("name"), name},
        {QStringLiteral("source"), source},
    };
    if (thumbnailURL)
        object.insert(QStringLiteral("thumbnail_url"), *thumbnailURL);
    return object;
}

QByteArray PreferredArtistWrite::encodeList(const QList<PreferredArtistWrite> &rows)
{
    QJsonArray array;
    for (const PreferredArtistWrite &row : rows)
        array.append(row.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
