#include "together/TogetherTrack.h"

#include "together/TogetherJson.h"

std::optional<TogetherTrack> TogetherTrack::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = TogetherJson::string(object, QStringLiteral("id"));
    const auto title = TogetherJson::string(object, QStringLiteral("title"));
    const auto artistValues = TogetherJson::array(object, QStringLiteral("artists"));
    const auto duration = TogetherJson::integer(object, QStringLiteral("durationSec"));
    if (!id || !title || !artistValues || !duration)
        return std::nullopt;

    QStringList artists;
    for (const QJsonValue &artist : *artistValues) {
        if (!artist.isString())
            return std::nullopt;
        artists.append(artist.toString());
    }

    std::optional<QString> thumbnail;
    const QJsonValue thumbnailValue = object.value(QStringLiteral("thumbnailUrl"));
    if (thumbnailValue.isString())
        thumbnail = thumbnailValue.toString();
    else if (!thumbnailValue.isUndefined() && !thumbnailValue.isNull())
        return std::nullopt;

    return TogetherTrack{*id, *title, artists, *duration, thumbnail};
}
