/*
 * Reads one queue entry from the host's JSON; each artist must be a string, the thumbnail may be
 * absent, and any failing required member gives no track.
 */
#include "together/TogetherTrack.h"

#include "platform/JsonReader.h"

std::optional<TogetherTrack> TogetherTrack::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    TogetherTrack track;
    track.id = reader.string(QStringLiteral("id"));
    track.title = reader.string(QStringLiteral("title"));
    track.artists = reader.list(QStringLiteral("artists"), &JsonReader::asString);
    track.durationSec = reader.integer(QStringLiteral("durationSec"));
    track.thumbnailUrl = reader.optionalString(QStringLiteral("thumbnailUrl"));
    if (!reader.ok())
        return std::nullopt;
    return track;
}
