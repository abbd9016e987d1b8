#pragma once

#include "catalog/LyricsResult.h"
#include "catalog/LyricsService.h"
#include "catalog/Track.h"

#include <QObject>

#include <QCoro/QCoroTask>

// The lyrics service as an object a view can be handed: the application makes one and the lyrics sheet's
// view-model looks songs up through it.
class LyricsReader : public QObject
{
    Q_OBJECT
public:
    explicit LyricsReader(LyricsService service, QObject *parent = nullptr);

    // As LyricsService::fetch: the task does not use the reader after it starts.
    QCoro::Task<LyricsResult> fetch(Track track) const;

private:
    LyricsService m_service;
};
