/*
 * Wraps a LyricsService in a QObject and forwards each fetch to it unchanged.
 */
#include "catalog/LyricsReader.h"

#include <utility>

LyricsReader::LyricsReader(LyricsService service, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
{
}

QCoro::Task<LyricsResult> LyricsReader::fetch(Track track) const
{
    return m_service.fetch(std::move(track));
}
