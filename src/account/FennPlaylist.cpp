/*
 * Converts playlists to and from JSON objects with the keys id, name, tracks and createdAt. It
 * also turns createdAt, a double of seconds counted from referenceDate, into a QDateTime. The list
 * conversions fail as a whole when any one playlist fails, and qHash combines all four fields in
 * order.
 */
#include "account/FennPlaylist.h"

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

// This must mark the same moment as referenceDateUnixSeconds, or now() and
// secondsSinceReferenceDate will disagree.
const QDateTime FennPlaylist::referenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double FennPlaylist::secondsSinceReferenceDate(const QDateTime &moment)
{
    // The resolution is milliseconds: a moment 1500 ms after referenceDate gives 1.5, and one
    // before it gives a negative value.
    return double(referenceDate.msecsTo(moment)) / 1000.0;
}

double FennPlaylist::now()
{
    using namespace std::chrono;
    // Microseconds keep precision below a millisecond, which secondsSinceReferenceDate drops.
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    return double(sinceEpoch.count()) / 1e6 - referenceDateUnixSeconds;
}

QDateTime FennPlaylist::createdAtDateTime() const
{
    // A bound far beyond any real moment keeps the milliseconds from overflowing.
    if (!std::isfinite(createdAt) || std::fabs(createdAt) > 1e14)
        return {};
    // For example, createdAt 1.5 gives llround(1500.0) = 1500 ms. The 1e14 bound keeps createdAt *
    // 1000 at or below 1e17, well inside qint64.
    return referenceDate.addMSecs(qint64(std::llround(createdAt * 1000.0)));
}

std::optional<QJsonObject> FennPlaylist::toJson() const
{
    // JSON has no form for NaN or infinity, so such a playlist cannot be written.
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
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    const QJsonValue idValue = object.value(idKey);
    const QJsonValue nameValue = object.value(nameKey);
    const QJsonValue createdAtValue = object.value(createdAtKey);
    // id, name and createdAt must have these JSON types. tracks is passed on as found, and fails
    // the playlist only if Track::listFromJson returns nothing.
    if (!idValue.isString() || !nameValue.isString() || !createdAtValue.isDouble())
        return std::nullopt;
    const auto id = UuidText::parse(idValue.toString());
    auto tracks = Track::listFromJson(object.value(tracksKey));
    if (!id || !tracks)
        return std::nullopt;
    return FennPlaylist{*id, nameValue.toString(), std::move(*tracks), createdAtValue.toDouble()};
}

std::optional<QJsonArray> FennPlaylist::listToJson(const QList<FennPlaylist> &playlists)
{
    QJsonArray array;
    for (const FennPlaylist &playlist : playlists) {
        const auto object = playlist.toJson();
        // One playlist that cannot be written discards the whole array; an empty list gives an
        // empty array.
        if (!object)
            return std::nullopt;
        array.append(*object);
    }
    return array;
}

std::optional<QList<FennPlaylist>> FennPlaylist::listFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<FennPlaylist> playlists;
    for (const QJsonValue &element : value.toArray()) {
        auto playlist = FennPlaylist::fromJson(element);
        if (!playlist)
            return std::nullopt;
        playlists.append(std::move(*playlist));
    }
    return playlists;
}

size_t qHash(const FennPlaylist &playlist, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, playlist.id);
    seed = combine(seed, playlist.name);
    seed = combine(seed, playlist.tracks);
    seed = combine(seed, playlist.createdAt);
    return seed;
}
