#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of the host's shared queue.
struct TogetherTrack
{
    QString id;
    QString title;
    QStringList artists;
    qint64 durationSec = 0;
    std::optional<QString> thumbnailUrl;

    // Every member but "thumbnailUrl" is required; a missing or null "thumbnailUrl" reads as none.
    static std::optional<TogetherTrack> fromJson(const QJsonValue &value);

    friend bool operator==(const TogetherTrack &, const TogetherTrack &) = default;
};
