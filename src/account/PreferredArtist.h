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
    return qHashMulti(seed, artist.id, artist.name, artist.artworkURL.has_value(), artist.artworkURL.value_or(QUrl()));
}
