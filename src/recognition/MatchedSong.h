#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the lookup service knows of a recognised song; each part may be missing.
struct MatchedSong
{
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QUrl> artworkURL;

    friend bool operator==(const MatchedSong &, const MatchedSong &) = default;
};
