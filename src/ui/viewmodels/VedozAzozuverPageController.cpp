#include "ui/viewmodels/VedozAzozuverPageController.h"

#include "platform/Settings.h"
#include "playback/MusicPlayer.h"
#include "together/VedozAzozuverStore.h"

VedozAzozuverPageController::VedozAzozuverPageController(QObject *parent)
    : QObject(parent)
{
}

VedozAzozuverStore *VedozAzozuverPageController::together() const
{
    return m_together;
}

void VedozAzozuverPageController::setTogether(VedozAzozuverStore *together)
{
    if (together == m_together)
        return;
    disconnect(m_statusConnection);
    m_together = together;
    if (together)
        m_statusConnection = connect(together, &VedozAzozuverStore::statusChanged, this,
                                     &VedozAzozuverPageController::canJoinChanged);
    emit togetherChanged();
    emit canJoinChanged();
}

MusicPlayer *VedozAzozuverPageController::player() const
{
    return m_player;
}

void VedozAzozuverPageController::setPlayer(MusicPlayer *player)
{
    if (player == m_player)
        return;
    m_player = player;
    emit playerChanged();
}

Settings *VedozAzozuverPageController::settings() const
{
    return m_settings;
}

void VedozAzozuverPageController::setSettings(Settings *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_linkConnection);
    m_settings = settings;
    if (settings)
        m_linkConnection = connect(settings, &Settings::togetherLastLinkChanged, this,
                                   &VedozAzozuverPageController::canJoinChanged);
    emit settingsChanged();
    emit canJoinChanged();
}

bool VedozAzozuverPageController::canJoin() const
{
    return m_together && m_settings && m_together->statusKind() != VedozAzozuverStore::StatusKind::Connecting
        && VedozAzozuverStore::isJoinLink(m_settings->togetherLastLink());
}

void VedozAzozuverPageController::join()
{
    if (!canJoin())
        return;
    m_together->join(m_settings->togetherLastLink(), m_settings->togetherDisplayName(), m_player);
}

void VedozAzozuverPageController::leave()
{
    if (m_together)
        m_together->leave();
}

void VedozAzozuverPageController::dismissNotice()
{
    if (m_together)
        m_together->clearNotice();
}
