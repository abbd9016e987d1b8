#pragma once

#include "session/ShuffleController.h"

#include <QtQml/qqml.h>

// ShuffleController as QML sees it: created by the application only.
struct ShuffleControllerForeign
{
    Q_GADGET
    QML_FOREIGN(ShuffleController)
    QML_NAMED_ELEMENT(ShuffleController)
    QML_UNCREATABLE("Created by the application")
};
