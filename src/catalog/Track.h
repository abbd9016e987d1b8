#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One playable song: a catalog video, a preview clip or a local file. An immutable value.
struct Track
{
    QUuid id;
    QUrl url;
    QString title;
    QString artist;
    QString album;
    std::optional<QUrl> artworkURL;
    bool isPreview = false;
    std::optional<QString> cloudID;

    // All eight fields take part, the id included: two tracks built for one song differ.
    friend bool operator==(const Track &, const Track &) = default;

    QJsonObject toJson() const;
    // Fails on a missing required key, a value of the wrong type or an address that does not parse.
    static std::optional<Track> fromJson(const QJsonValue &value);

    static QJsonArray listToJson(const QList<Track> &tracks);
    // Fails whole when any element fails.
    static std::optional<QList<Track>> listFromJson(const QJsonValue &value);
};

size_t qHash(const Track &track, size_t seed = 0);

// An address as the JSON form stores it; JsonReader::urlFromText reads it back.
QString encodedUrlText(const QUrl &url);
