#pragma once

#include "catalog/Track.h"

#include <QtQml/qqml.h>

// Track as QML sees it: a value read from the stores.
struct TrackForeign
{
    Q_GADGET
    QML_FOREIGN(Track)
    QML_VALUE_TYPE(track)
};
