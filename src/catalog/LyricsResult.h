#pragma once

#include <QString>

#include <optional>

// The lyrics of one song.
struct LyricsResult
{
    QString plain;                 // never empty; trimmed of surrounding white space and newlines
    std::optional<QString> synced; // the time-synced text exactly as the service gave it

    friend bool operator==(const LyricsResult &, const LyricsResult &) = default;
};
