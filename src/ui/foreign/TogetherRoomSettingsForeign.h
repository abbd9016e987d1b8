#pragma once

#include "together/TogetherRoomSettings.h"

#include <QtQml/qqml.h>

// TogetherRoomSettings as QML sees it: a value read from the stores.
struct TogetherRoomSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherRoomSettings)
    QML_VALUE_TYPE(togetherRoomSettings)
};
