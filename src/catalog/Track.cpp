/*
 * Converts tracks to and from the JSON form used to store them: one object per track, and an array
 * for a list. It also hashes tracks in step with operator==. toJson writes every field under fixed
 * keys, and fromJson reads them back through a JsonReader, so the two must agree on keys and value
 * forms.
 */
#include "catalog/Track.h"

#include "platform/JsonReader.h"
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

} // namespace

QString encodedUrlText(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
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
    // Absent optionals are left out rather than written as null, matching the optional reads in
    // fromJson.
    if (artworkURL)
        object.insert(artworkKey, encodedUrlText(*artworkURL));
    if (cloudID)
        object.insert(cloudIDKey, *cloudID);
    return object;
}

std::optional<Track> Track::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    Track track;
    track.id = reader.uuid(idKey);
    track.url = reader.url(urlKey);
    track.title = reader.string(titleKey);
    track.artist = reader.string(artistKey);
    track.album = reader.string(albumKey);
    track.artworkURL = reader.optionalUrl(artworkKey);
    track.isPreview = reader.boolean(previewKey);
    track.cloudID = reader.optionalString(cloudIDKey);
    // One check after all reads is enough: any earlier failed read leaves the reader not ok, and
    // the whole track is dropped.
    if (!reader.ok())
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
    return JsonReader::listOf(value, &Track::fromJson);
}

size_t qHash(const Track &track, size_t seed)
{
    // Presence flags are hashed beside the values, so a missing cloudID and an empty one hash
    // apart, as they also compare unequal.
    return qHashMulti(seed, track.id, track.url, track.title, track.artist, track.album, track.artworkURL.has_value(),
                      track.artworkURL.value_or(QUrl()), track.isPreview, track.cloudID.has_value(),
                      track.cloudID.value_or(QString()));
}
