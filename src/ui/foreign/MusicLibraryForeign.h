#pragma once

#include "catalog/MusicLibrary.h"

#include <QtQml/qqml.h>

// MusicLibrary as QML sees it: created by the application only.
struct MusicLibraryForeign
{
    Q_GADGET
    QML_FOREIGN(MusicLibrary)
    QML_NAMED_ELEMENT(MusicLibrary)
    QML_UNCREATABLE("Created by the application")
};
