/*
 * Decodes the backend's authentication, error and profile replies and encodes preferred-artist
 * rows. Each reader collects every type mismatch while the fields are read, so the single ok()
 * check after the last field decides the whole record. The record is returned, or nothing.
 */
#include "account/BackendRecords.h"

#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<AuthUser> AuthUser::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    AuthUser user;
    user.id = reader.uuid(QStringLiteral("id"));
    user.email = reader.optionalString(QStringLiteral("email"));
    if (!reader.ok())
        return std::nullopt;
    return user;
}

std::optional<AuthResponse> AuthResponse::decode(const QByteArray &body)
{
    JsonReader reader(JsonReader::parse(body).value_or(QJsonValue()));
    AuthResponse response;
    response.accessToken = reader.optionalString(QStringLiteral("access_token"));
    response.refreshToken = reader.optionalString(QStringLiteral("refresh_token"));
    // A present "user" must decode, which needs a valid "id", or the whole reply fails. An absent
    // "user" just leaves user empty, so a reply with tokens and no user still decodes.
    if (const auto user = reader.optionalObject(QStringLiteral("user"))) {
        response.user = AuthUser::fromJson(*user);
        if (!response.user)
            return std::nullopt;
    }
    if (!reader.ok())
        return std::nullopt;
    return response;
}

std::optional<SupabaseError> SupabaseError::decode(const QByteArray &body)
{
    JsonReader reader(JsonReader::parse(body).value_or(QJsonValue()));
    SupabaseError error;
    const std::optional<QString> message = reader.optionalString(QStringLiteral("message"));
    error.errorDescription = reader.optionalString(QStringLiteral("error_description"));
    if (!reader.ok())
        return std::nullopt;
    // "message" wins when both keys are present; e.g. a body with only "error_description":
    // "Invalid login" also gives message "Invalid login".
    error.message = message ? message : error.errorDescription;
    return error;
}

std::optional<QList<Profile>> Profile::decodeList(const QByteArray &body)
{
    const auto decodeRow = [](const QJsonValue &value) -> std::optional<Profile> {
        JsonReader reader(value);
        Profile row;
        row.avatarURL = reader.optionalString(QStringLiteral("avatar_url"));
        row.onboarded = reader.optionalBool(QStringLiteral("onboarded"));
        if (!reader.ok())
            return std::nullopt;
        return row;
    };
    // listOf yields nothing when any row fails, so one bad row drops the whole list, not just that
    // row.
    return JsonReader::listOf(JsonReader::parse(body).value_or(QJsonValue()), decodeRow);
}

QJsonObject PreferredArtistWrite::toJson() const
{
    QJsonObject object{
        {QStringLiteral("user_id"), userID},
        {QStringLiteral("artist_id"), artistID},
        {QStringLiteral("name"), name},
        {QStringLiteral("source"), source},
    };
    // An absent thumbnail leaves the key out of the row instead of writing null.
    if (thumbnailURL)
        object.insert(QStringLiteral("thumbnail_url"), *thumbnailURL);
    return object;
}

QByteArray PreferredArtistWrite::encodeList(const QList<PreferredArtistWrite> &rows)
{
    QJsonArray array;
    for (const PreferredArtistWrite &row : rows)
        array.append(row.toJson());
    // Compact JSON; an empty list encodes as "[]".
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
