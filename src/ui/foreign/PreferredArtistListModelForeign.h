#pragma once

#include "account/PreferredArtistListModel.h"

#include <QtQml/qqml.h>

// PreferredArtistListModel as QML sees it: created by the application only.
struct PreferredArtistListModelForeign
{
    Q_GADGET
    QML_FOREIGN(PreferredArtistListModel)
    QML_NAMED_ELEMENT(PreferredArtistListModel)
    QML_UNCREATABLE("Created by the application")
};
