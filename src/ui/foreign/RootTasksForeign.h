#pragma once

#include "session/RootTasks.h"

#include <QtQml/qqml.h>

// RootTasks as QML sees it: created by the application only.
struct RootTasksForeign
{
    Q_GADGET
    QML_FOREIGN(RootTasks)
    QML_NAMED_ELEMENT(RootTasks)
    QML_UNCREATABLE("Created by the application")
};
