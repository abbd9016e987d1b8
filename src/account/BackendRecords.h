#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The backend's own records (snake_case keys) as the account and sync stores read and write them.
// Readers are strict about types: a value of the wrong type fails the whole body; an optional member
// is absent both when its key is missing and when it is null.

// The user object of an authentication reply. A missing or malformed "id" fails the reply.
struct AuthUser
{
    QUuid id;
    std::optional<QString> email;

    static std::optional<AuthUser> fromJson(const QJsonValue &value);
};

// The reply of the token and sign-up endpoints.
struct AuthResponse
{
    std::optional<QString> accessToken; // "access_token"
    std::optional<QString> refreshToken; // "refresh_token"
    std::optional<AuthUser> user; // "user"

    static std::optional<AuthResponse> decode(const QByteArray &body);
};

// The error body of a failing authentication reply.
struct SupabaseError
{
    std::optional<QString> message; // "message", else "error_description"
    std::optional<QString> errorDescription; // "error_description"

    static std::optional<SupabaseError> decode(const QByteArray &body);
};

// A row of the "profiles" table, as far as it is read.
struct Profile
{
    std::optional<QString> avatarURL; // "avatar_url"
    std::optional<bool> onboarded; // "onboarded"

    static std::optional<QList<Profile>> decodeList(const QByteArray &body);
};

// A row written to "preferred_artists".
struct PreferredArtistWrite
{
    QString userID; // "user_id"
    QString artistID; // "artist_id"
    QString name; // "name"
    std::optional<QString> thumbnailURL; // "thumbnail_url", left out when absent
    QString source; // "source"

    QJsonObject toJson() const;
    static QByteArray encodeList(const QList<PreferredArtistWrite> &rows);
};
