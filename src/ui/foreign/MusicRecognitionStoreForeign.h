#pragma once

#include "recognition/MusicRecognitionStore.h"

#include <QtQml/qqml.h>

// MusicRecognitionStore as QML sees it: created by the application, one per presentation of its screen.
struct MusicRecognitionStoreForeign
{
    Q_GADGET
    QML_FOREIGN(MusicRecognitionStore)
    QML_NAMED_ELEMENT(MusicRecognitionStore)
    QML_UNCREATABLE("Created by the application")
};
