#pragma once

#include "session/UpdatePrompt.h"

#include <QtQml/qqml.h>

// UpdatePrompt as QML sees it: created by the application only.
struct UpdatePromptForeign
{
    Q_GADGET
    QML_FOREIGN(UpdatePrompt)
    QML_NAMED_ELEMENT(UpdatePrompt)
    QML_UNCREATABLE("Created by the application")
};
