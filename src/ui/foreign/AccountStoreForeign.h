#pragma once

#include "account/AccountStore.h"

#include <QtQml/qqml.h>

// AccountStore as QML sees it: created by the application only.
struct AccountStoreForeign
{
    Q_GADGET
    QML_FOREIGN(AccountStore)
    QML_NAMED_ELEMENT(AccountStore)
    QML_UNCREATABLE("Created by the application")
};
