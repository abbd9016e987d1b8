#pragma once

#include "together/TogetherParticipant.h"

#include <QtQml/qqml.h>

// TogetherParticipant as QML sees it: a value read from the stores.
struct TogetherParticipantForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherParticipant)
    QML_VALUE_TYPE(togetherParticipant)
};
