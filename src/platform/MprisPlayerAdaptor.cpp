/*
 * Forwards each D-Bus call and property read on the Player interface to the owning Mpris object,
 * which holds the state and raises the command signals.
 */
#include "platform/MprisPlayerAdaptor.h"

#include "platform/Mpris.h"

MprisPlayerAdaptor::MprisPlayerAdaptor(Mpris *parent)
    : QDBusAbstractAdaptor(parent)
    , m_mpris(parent)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_mpris->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_mpris->metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_mpris->positionMicroseconds();
}

void MprisPlayerAdaptor::Next()
{
    emit m_mpris->nextRequested();
}

void MprisPlayerAdaptor::Previous()
{
    emit m_mpris->previousRequested();
}

void MprisPlayerAdaptor::Pause()
{
    emit m_mpris->pauseRequested();
}

void MprisPlayerAdaptor::PlayPause()
{
    // Goes through Mpris because choosing play or pause depends on the published state.
    m_mpris->playPause();
}

void MprisPlayerAdaptor::Play()
{
    emit m_mpris->playRequested();
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    m_mpris->setPosition(TrackId, Position);
}

void MprisPlayerAdaptor::Stop()
{
    emit m_mpris->stopRequested();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    // The offset is in microseconds; Mpris turns it into a seek or a skip to the next song.
    m_mpris->seekBy(Offset);
}
