/*
 * Lets a page join the listening-together session with the stored link and display name, leave it,
 * and dismiss its notice. canJoin needs a store, settings, no join already connecting and a link
 * the store accepts. A store status change or a stored-link change only raises canJoinChanged, and
 * join() checks canJoin again before calling the store.
 */
#include "ui/viewmodels/VedozAzozuverPageModel.h"

#include "platform/Settings.h"
#include "playback/MusicPlayer.h"
#include "together/VedozAzozuverStore.h"

VedozAzozuverPageModel::VedozAzozuverPageModel(QObject *parent)
    : QObject(parent)
{
}

VedozAzozuverStore *VedozAzozuverPageModel::together() const
{
    return m_together;
}

void VedozAzozuverPageModel::setTogether(VedozAzozuverStore *together)
{
    if (together == m_together)
        return;
    // Dropping the old connection means a replaced store no longer raises canJoinChanged here.
    disconnect(m_statusConnection);
    m_together = together;
    if (together)
        m_statusConnection = connect(together, &VedozAzozuverStore::statusChanged, this,
                                     &VedozAzozuverPageModel::canJoinChanged);
    emit togetherChanged();
    emit canJoinChanged();
}

MusicPlayer *VedozAzozuverPageModel::player() const
{
    return m_player;
}

void VedozAzozuverPageModel::setPlayer(MusicPlayer *player)
{
    if (player == m_player)
        return;
    m_player = player;
    emit playerChanged();
}

Settings *VedozAzozuverPageModel::settings() const
{
    return m_settings;
}

void VedozAzozuverPageModel::setSettings(Settings *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_linkConnection);
    m_settings = settings;
    if (settings)
        m_linkConnection = connect(settings, &Settings::togetherLastLinkChanged, this,
                                   &VedozAzozuverPageModel::canJoinChanged);
    emit settingsChanged();
    emit canJoinChanged();
}

bool VedozAzozuverPageModel::canJoin() const
{
    return m_together && m_settings && m_together->statusKind() != VedozAzozuverStore::StatusKind::Connecting
        && VedozAzozuverStore::isJoinLink(m_settings->togetherLastLink());
}

void VedozAzozuverPageModel::join()
{
    // The check also guarantees that m_together and m_settings are set before they are
    // dereferenced below.
    if (!canJoin())
        return;
    // The player is passed as it stands, null if none was set or it has been destroyed.
    m_together->join(m_settings->togetherLastLink(), m_settings->togetherDisplayName(), m_player);
}

void VedozAzozuverPageModel::leave()
{
    if (m_together)
        m_together->leave();
}

void VedozAzozuverPageModel::dismissNotice()
{
    if (m_together)
        m_together->clearNotice();
}
