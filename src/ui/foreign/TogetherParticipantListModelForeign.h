#pragma once

#include "together/TogetherParticipantListModel.h"

#include <QtQml/qqml.h>

// TogetherParticipantListModel as QML sees it: created by the application only.
struct TogetherParticipantListModelForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherParticipantListModel)
    QML_NAMED_ELEMENT(TogetherParticipantListModel)
    QML_UNCREATABLE("Created by the application")
};
