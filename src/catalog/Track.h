#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One playable song: a catalog video, a preview clip or a local file. An immutable value; views read it
// through its properties.
struct Track
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QUrl url MEMBER url CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString artist MEMBER artist CONSTANT)
    Q_PROPERTY(QString album MEMBER album CONSTANT)
    // Empty without artwork.
    Q_PROPERTY(QUrl artworkURL READ artworkURLOrEmpty CONSTANT)
    Q_PROPERTY(bool hasArtworkURL READ hasArtworkURL CONSTANT)
    Q_PROPERTY(bool isPreview MEMBER isPreview CONSTANT)
    // Empty without a catalog video.
    Q_PROPERTY(QString cloudID READ cloudIDOrEmpty CONSTANT)
    Q_PROPERTY(bool hasCloudID READ hasCloudID CONSTANT)

public:
    // Built with designated initialisers (Track{.id = ..., .url = ...}): the absent optionals may be left out,
    // and a field added later cannot shift the others.
    QUuid id;
    QUrl url;
    QString title;
    QString artist;
    QString album;
    std::optional<QUrl> artworkURL{};
    bool isPreview = false;
    std::optional<QString> cloudID{};

    // All eight fields take part, the id included: two tracks built for one song differ.
    friend bool operator==(const Track &, const Track &) = default;

    QUrl artworkURLOrEmpty() const { return artworkURL.value_or(QUrl()); }
    bool hasArtworkURL() const { return artworkURL.has_value(); }
    QString cloudIDOrEmpty() const { return cloudID.value_or(QString()); }
    bool hasCloudID() const { return cloudID.has_value(); }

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
