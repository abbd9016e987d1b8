#pragma once

#include "catalog/Track.h"

#include <QString>

// One album card of the search results: an (album, artist) pair and the first song that carries it.
struct AlbumEntry
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString artist MEMBER artist CONSTANT)
    Q_PROPERTY(Track track MEMBER track CONSTANT)

public:
    QString name;
    QString artist;
    Track track;

    friend bool operator==(const AlbumEntry &, const AlbumEntry &) = default;
};
