#pragma once

#include "together/TogetherRoomState.h"

#include <QtQml/qqml.h>

// TogetherRoomState as QML sees it: a value read from the stores.
struct TogetherRoomStateForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherRoomState)
    QML_VALUE_TYPE(togetherRoomState)
};
