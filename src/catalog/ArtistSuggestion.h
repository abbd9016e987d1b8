#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

// An artist found through a catalog song search: the song row's artist browse identifier and text.
struct ArtistSuggestion
{
    QString id; // the artist's browse identifier, "UC…"
    QString name;
    std::optional<QUrl> artworkURL; // the song row's cover

    friend bool operator==(const ArtistSuggestion &, const ArtistSuggestion &) = default;
};

inline size_t qHash(const ArtistSuggestion &artist, size_t seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, artist.id);
    seed = combine(seed, artist.name);
    seed = combine(seed, artist.artworkURL ? 1 : 0);
    if (artist.artworkURL)
        seed = combine(seed, *artist.artworkURL);
    return seed;
}
