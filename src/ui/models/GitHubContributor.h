#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One code contributor as the contributor service lists them.
struct GitHubContributor
{
    qint64 id = 0;
    QString login;
    QUrl avatarURL;
    QUrl profileURL;
    qint64 contributions = 0;

    // All five keys required (`id`, `login`, `avatar_url`, `html_url`, `contributions`), integers whole,
    // addresses valid; other keys ignored. The login is kept as OutsideName shows it.
    static std::optional<GitHubContributor> fromJson(const QJsonValue &value);
    // A JSON array of contributors; one element that does not decode fails the whole list.
    static std::optional<QList<GitHubContributor>> listFromJson(const QByteArray &body);

    friend bool operator==(const GitHubContributor &, const GitHubContributor &) = default;
};
