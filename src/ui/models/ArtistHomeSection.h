#pragma once

#include "catalog/Track.h"

#include <QList>
#include <QString>

// One "Porque te gusta …" section of the home feed: a preferred artist's display name and the first songs
// a catalog search for that name found.
struct ArtistHomeSection
{
    QString artist;
    QList<Track> tracks;

    friend bool operator==(const ArtistHomeSection &, const ArtistHomeSection &) = default;
};
