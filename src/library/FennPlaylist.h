#pragma once

#include "catalog/Track.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// A named list of songs. Its JSON form is shared by the saved record and the playlist backup file:
// {"id": upper-case UUID text, "name", "tracks": [track objects], "createdAt": seconds since the reference
// date 2001-01-01T00:00:00Z}, every key required.
struct FennPlaylist
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int trackCount READ trackCount CONSTANT)
    // Invalid when the stored moment cannot be shown.
    Q_PROPERTY(QDateTime createdAt READ createdAtDateTime CONSTANT)

public:
    QUuid id;
    QString name;
    QList<Track> tracks;
    // Seconds, with fraction, since the reference date; kept as the stored number so that it survives
    // a save and a reload unchanged.
    double createdAt = 0;

    friend bool operator==(const FennPlaylist &, const FennPlaylist &) = default;

    int trackCount() const { return int(tracks.size()); }

    static const QDateTime referenceDate;
    static double secondsSinceReferenceDate(const QDateTime &moment);
    // The current moment, to the microsecond.
    static double now();
    // Invalid when createdAt is not finite or lies too far away to count in milliseconds.
    QDateTime createdAtDateTime() const;

    // Fails when createdAt is not a finite number (JSON has no form for it).
    std::optional<QJsonObject> toJson() const;
    // Fails on a missing key, a value of the wrong type or a track that does not decode.
    static std::optional<FennPlaylist> fromJson(const QJsonValue &value);

    // Fails whole when any playlist fails, both ways.
    static std::optional<QJsonArray> listToJson(const QList<FennPlaylist> &playlists);
    static std::optional<QList<FennPlaylist>> listFromJson(const QJsonValue &value);
};

size_t qHash(const FennPlaylist &playlist, size_t seed = 0);
