#pragma once

#include "account/FennSession.h"

#include <QtQml/qqml.h>

// FennSession as QML sees it: a value read from the stores.
struct FennSessionForeign
{
    Q_GADGET
    QML_FOREIGN(FennSession)
    QML_VALUE_TYPE(fennSession)
};
