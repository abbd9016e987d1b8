#pragma once

#include "platform/KeyedListModel.h"

#include <QtQml/qqml.h>

// The base of the list models, known to QML for its count.
struct KeyedListModelForeign
{
    Q_GADGET
    QML_FOREIGN(KeyedListModel)
    QML_ANONYMOUS
};
