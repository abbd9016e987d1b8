#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// One published release as the release service describes it. Decoded from JSON, never encoded.
struct Release
{
    QString tagName;                // "tag_name", with or without a leading v
    QUrl downloadURL;               // "download_url"
    QString sha256;                 // "sha256", hexadecimal in either case
    std::optional<QString> message; // "message"; absent or null gives none

    // Nothing when a required key is missing, a value has the wrong type or the address does not parse.
    // Keys the record does not name are ignored.
    static std::optional<Release> fromJson(const QJsonValue &value);

    // A longer tag cannot be a version: the release list is refused.
    static constexpr qsizetype maximumTagLength = 32;
    // The most of a release's message the update prompt and page show.
    static constexpr qsizetype maximumMessageLength = 2000;

    // The message when it fits; else its start, cut between two characters as the reader sees them, and "…".
    static QString shortenedMessage(const QString &message);

    // The tag without its leading and trailing v or V letters: v1.4.0 and 1.4.0 both give 1.4.0.
    QString version() const { return releaseVersion(tagName); }
    static QString releaseVersion(const QString &tag);

    // The version becomes a file name: only letters, digits, ".", "-" and "+", not empty and without "..".
    static bool isSafeVersion(const QString &version);

    bool operator==(const Release &other) const = default;
};
