#include "catalog/Track.h"

#include "platform/UuidText.h"

#include <QHashFunctions>

namespace {

const QString idKey = QStringLiteral("id");
const QString urlKey = QStringLiteral("url");
const QString titleKey = QStringLiteral("title");
const QString artistKey = QStringLiteral("artist");
const QString albumKey = QStringLiteral("album");
const QString artworkKey = QStringLiteral("artworkURL");
const QString previewKey = QStringLiteral("isPreview");
const QString cloudIDKey = QStringLiteral("cloudID");

std::optional<QString> requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString encodedUrlText(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

std::optional<QUrl> urlFromEncodedText(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

QJsonObject Track::toJson() const
{
    QJsonObject object{
        {idKey, UuidText::format(id)},
        {urlKey, encodedUrlText(url)},
        {titleKey, title},
        {artistKey, artist},
        {albumKey, album},
        {previewKey, isPreview},
    };
    if (artworkURL)
        object.insert(artworkKey, encodedUrlText(*artworkURL));
    if (cloudID)
        object.insert(cloudIDKey, *cloudID);
    return object;
}

std::optional<Track> Track::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    const auto idText = requiredString(object, idKey);
    const auto urlText = requiredString(object, urlKey);
    const auto title = requiredString(object, titleKey);
    const auto artist = requiredString(object, artistKey);
    const auto album = requiredString(object, albumKey);
    const QJsonValue preview = object.value(previewKey);
    if (!idText || !urlText || !title || !artist || !album || !preview.isBool())
        return std::nullopt;
    const auto id = UuidText::parse(*idText);
    const auto url = urlFromEncodedText(*urlText);
    if (!id || !url)
        return std::nullopt;

    Track track{*id, *url, *title, *artist, *album, std::nullopt, preview.toBool(), std::nullopt};

    const QJsonValue artwork = object.value(artworkKey);
    if (artwork.isString()) {
        track.artworkURL = urlFromEncodedText(artwork.toString());
        if (!track.artworkURL)
            return std::nullopt;
    } else if (!artwork.isUndefined() && !artwork.isNull()) {
        return std::nullopt;
    }

    const QJsonValue cloudID = object.value(cloudIDKey);
    if (cloudID.isString())
        track.cloudID = cloudID.toString();
    else if (!cloudID.isUndefined() && !cloudID.isNull())
        return std::nullopt;

    return track;
}

QJsonArray Track::listToJson(const QList<Track> &tracks)
{
    QJsonArray array;
    for (const Track &track : tracks)
        array.append(track.toJson());
    return array;
}

std::optional<QList<Track>> Track::listFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<Track> tracks;
    for (const QJsonValue &element : value.toArray()) {
        auto track = Track::fromJson(element);
        if (!track)
            return std::nullopt;
        tracks.append(std::move(*track));
    }
    return tracks;
}

size_t qHash(const Track &track, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, track.id);
    seed = combine(seed, track.url);
    seed = combine(seed, track.title);
    seed = combine(seed, track.artist);
    seed = combine(seed, track.album);
    seed = combine(seed, track.artworkURL ? 1 : 0);
    if (track.artworkURL)
        seed = combine(seed, *track.artworkURL);
    seed = combine(seed, track.isPreview);
    seed = combine(seed, track.cloudID ? 1 : 0);
    if (track.cloudID)
        seed = combine(seed, *track.cloudID);
    return seed;
}
