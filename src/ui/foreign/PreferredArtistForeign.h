#pragma once

#include "account/PreferredArtist.h"

#include <QtQml/qqml.h>

// PreferredArtist as QML sees it: a value read from the stores.
struct PreferredArtistForeign
{
    Q_GADGET
    QML_FOREIGN(PreferredArtist)
    QML_VALUE_TYPE(preferredArtist)
};
