/*
 * Decodes the contributor service's JSON into GitHubContributor values, either one object at a
 * time or a whole array from a raw reply body.
 */
#include "ui/models/GitHubContributor.h"

#include "platform/JsonReader.h"
#include "platform/OutsideName.h"

std::optional<GitHubContributor> GitHubContributor::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    GitHubContributor contributor;
    contributor.id = reader.integer(QStringLiteral("id"));
    contributor.login = OutsideName::cleaned(reader.string(QStringLiteral("login")));
    contributor.avatarURL = reader.url(QStringLiteral("avatar_url"));
    contributor.profileURL = reader.url(QStringLiteral("html_url"));
    contributor.contributions = reader.integer(QStringLiteral("contributions"));
    // Every field is read before this single check, so one failed read among the five discards the
    // contributor.
    if (!reader.ok())
        return std::nullopt;
    return contributor;
}

std::optional<QList<GitHubContributor>> GitHubContributor::listFromJson(const QByteArray &body)
{
    const auto value = JsonReader::parse(body);
    // A body that does not parse as JSON gives no list at all, not an empty one.
    if (!value)
        return std::nullopt;
    return JsonReader::listOf(*value, &GitHubContributor::fromJson);
}
