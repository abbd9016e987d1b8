#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// An artist the user chose at onboarding, as the backend keeps it; the home screen builds its
// personal sections from these.
struct PreferredArtist
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    // Empty without artwork.
    Q_PROPERTY(QUrl artworkURL READ artworkURLOrEmpty CONSTANT)
    Q_PROPERTY(bool hasArtworkURL READ hasArtworkURL CONSTANT)

public:
    QString id; // the catalog's artist identifier
    QString name;
    std::optional<QUrl> artworkURL;

    friend bool operator==(const PreferredArtist &, const PreferredArtist &) = default;

    QUrl artworkURLOrEmpty() const { return artworkURL.value_or(QUrl()); }
    bool hasArtworkURL() const { return artworkURL.has_value(); }
};

inline size_t qHash(const PreferredArtist &artist, size_t seed = 0)
{
    return qHashMulti(seed, artist.id, artist.name, artist.artworkURL.has_value(), artist.artworkURL.value_or(QUrl()));
}
