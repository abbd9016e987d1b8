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
    return qHashMulti(seed, artist.id, artist.name, artist.artworkURL.has_value(), artist.artworkURL.value_or(QUrl()));
}
