#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

// An artist the user chose at onboarding, as the backend keeps it; the home screen builds its
// personal sections from these.
struct PreferredArtist
{
    QString id; // the catalog's artist identifier
    QString name;
    std::optional<QUrl> artworkURL;

    friend bool operator==(const PreferredArtist &, const PreferredArtist &) = default;
};

inline size_t qHash(const PreferredArtist &artist, size_t seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, artist.id);
    seed = combine(seed, artist.name);
    seed = combine(seed, artist.artworkURL ? 1 : 0);
    if (artist.artworkURL)
        seed = combine(seed, *artist.artworkURL);
    return seed;
}
