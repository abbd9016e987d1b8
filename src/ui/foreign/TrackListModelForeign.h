#pragma once

#include "catalog/TrackListModel.h"

#include <QtQml/qqml.h>

// TrackListModel as QML sees it: created by the application only.
struct TrackListModelForeign
{
    Q_GADGET
    QML_FOREIGN(TrackListModel)
    QML_NAMED_ELEMENT(TrackListModel)
    QML_UNCREATABLE("Created by the application")
};
