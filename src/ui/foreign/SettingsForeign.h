#pragma once

#include "platform/Settings.h"

#include <QtQml/qqml.h>

// Settings as QML sees it: created by the application only.
struct SettingsForeign
{
    Q_GADGET
    QML_FOREIGN(Settings)
    QML_NAMED_ELEMENT(Settings)
    QML_UNCREATABLE("Created by the application")
};
