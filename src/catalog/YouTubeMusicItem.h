#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// One song row of a catalog search answer.
struct YouTubeMusicItem
{
    QString videoID; // never empty
    QString title;   // never empty
    QString artist;  // the row's artist text, or "Artista desconocido"
    std::optional<QString> artistID; // the artist's browse identifier, "UC…"
    std::optional<QUrl> artworkURL;  // the row's last thumbnail

    friend bool operator==(const YouTubeMusicItem &, const YouTubeMusicItem &) = default;
};
