#pragma once

#include "catalog/LyricsReader.h"

#include <QtQml/qqml.h>

// LyricsReader as QML sees it: created by the application only.
struct LyricsReaderForeign
{
    Q_GADGET
    QML_FOREIGN(LyricsReader)
    QML_NAMED_ELEMENT(LyricsReader)
    QML_UNCREATABLE("Created by the application")
};
