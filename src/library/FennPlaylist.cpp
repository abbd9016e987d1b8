/*
 * Converts playlists to and from JSON, and converts the stored createdAt number of seconds since
 * the reference date to and from QDateTime. Encoding refuses a createdAt that is not finite,
 * decoding refuses any missing or mistyped member, and the list forms fail as a whole.
 */
#include "library/FennPlaylist.h"

#include "platform/JsonReader.h"
#include "platform/UuidText.h"

#include <QHashFunctions>

#include <chrono>
#include <cmath>

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString tracksKey = QStringLiteral("tracks");
const QString createdAtKey = QStringLiteral("createdAt");

// Seconds from the Unix epoch to the reference date.
constexpr double referenceDateUnixSeconds = 978307200.0;

} // namespace

const QDateTime FennPlaylist::referenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double FennPlaylist::secondsSinceReferenceDate(const QDateTime &moment)
{
    // msecsTo counts whole milliseconds: a moment 1.5 seconds after the reference date gives 1.5.
    return double(referenceDate.msecsTo(moment)) / 1000.0;
}

double FennPlaylist::now()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    // Unix seconds minus 978307200: a clock at 978307201.25 Unix seconds gives 1.25.
    return double(sinceEpoch.count()) / 1e6 - referenceDateUnixSeconds;
}

QDateTime FennPlaylist::createdAtDateTime() const
{
    // A bound far beyond any real moment keeps the milliseconds from overflowing.
    if (!std::isfinite(createdAt) || std::fabs(createdAt) > 1e14)
        return {};
    // Rounds to the nearest millisecond, so 1.0004 s becomes 1000 ms. At the 1e14 bound this is
    // 1e17 ms, well below the qint64 limit of about 9.2e18.
    return referenceDate.addMSecs(qint64(std::llround(createdAt * 1000.0)));
}

std::optional<QJsonObject> FennPlaylist::toJson() const
{
    if (!std::isfinite(createdAt))
        return std::nullopt;
    return QJsonObject{
        {idKey, UuidText::format(id)},
        {nameKey, name},
        {tracksKey, Track::listToJson(tracks)},
        {createdAtKey, createdAt},
    };
}

std::optional<FennPlaylist> FennPlaylist::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    FennPlaylist playlist;
    playlist.id = reader.uuid(idKey);
    playlist.name = reader.string(nameKey);
    playlist.tracks = reader.list(tracksKey, &Track::fromJson);
    playlist.createdAt = reader.number(createdAtKey);
    // One ok() check covers all four reads, so any key that fails discards the whole playlist.
    if (!reader.ok())
        return std::nullopt;
    return playlist;
}

std::optional<QJsonArray> FennPlaylist::listToJson(const QList<FennPlaylist> &playlists)
{
    QJsonArray array;
    for (const FennPlaylist &playlist : playlists) {
        const auto object = playlist.toJson();
        if (!object)
            return std::nullopt;
        array.append(*object);
    }
    return array;
}

std::optional<QList<FennPlaylist>> FennPlaylist::listFromJson(const QJsonValue &value)
{
    return JsonReader::listOf(value, &FennPlaylist::fromJson);
}

size_t qHash(const FennPlaylist &playlist, size_t seed)
{
    // Hashes the same four members that operator== compares, so equal playlists hash equal.
    return qHashMulti(seed, playlist.id, playlist.name, playlist.tracks, playlist.createdAt);
}
