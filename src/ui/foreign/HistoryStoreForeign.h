#pragma once

#include "library/HistoryStore.h"

#include <QtQml/qqml.h>

// HistoryStore as QML sees it: created by the application only.
struct HistoryStoreForeign
{
    Q_GADGET
    QML_FOREIGN(HistoryStore)
    QML_NAMED_ELEMENT(HistoryStore)
    QML_UNCREATABLE("Created by the application")
};
