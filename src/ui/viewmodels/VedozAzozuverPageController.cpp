/*
 * Lets the listening-together page join with the stored link and name, leave, and dismiss notices,
 * and turns the store's status kind and message into a status card of symbol, title, detail and
 * tone. Each status property rebuilds the card when read. A store status change raises both
 * canJoinChanged and statusChanged, and a change of the stored link raises canJoinChanged. The
 * player is only passed on at join time.
 */
#include "ui/viewmodels/VedozAzozuverPageController.h"

#include "platform/Settings.h"
#include "playback/MusicPlayer.h"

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
    // Dropping the previous store's connection keeps a replaced store from raising this page's
    // signals.
    disconnect(m_statusConnection);
    m_together = together;
    if (together)
        m_statusConnection = connect(together, &VedozAzozuverStore::statusChanged, this, [this] {
            emit canJoinChanged();
            emit statusChanged();
        });
    emit togetherChanged();
    // Both are raised after any swap because canJoin and the card read through m_together; a null
    // store shows the idle card and cannot join.
    emit canJoinChanged();
    emit statusChanged();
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
    // For example, a valid stored link while the status is Connecting gives false, as does a
    // missing store or missing settings.
    return m_together && m_settings && m_together->statusKind() != VedozAzozuverStore::StatusKind::Connecting
        && VedozAzozuverStore::isJoinLink(m_settings->togetherLastLink());
}

void VedozAzozuverPageController::join()
{
    // The same test guarantees that both pointers dereferenced below are set.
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

VedozAzozuverPageController::StatusCard VedozAzozuverPageController::statusCard(VedozAzozuverStore::StatusKind kind,
                                                                      const QString &message)
{
    using Kind = VedozAzozuverStore::StatusKind;
    switch (kind) {
    case Kind::Connecting:
        return {QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral("Conectando…"),
                QStringLiteral("Buscando anfitrión en red local."), Tone::Waiting};
    case Kind::WaitingApproval:
        return {QStringLiteral("hourglass"), QStringLiteral("Esperando aprobación"),
                QStringLiteral("Anfitrión debe aceptar este equipo."), Tone::Waiting};
    case Kind::Joined:
        return {QStringLiteral("person.2.fill"), QStringLiteral("Sesión conectada"),
                QStringLiteral("Cola y reproducción están sincronizadas."), Tone::Connected};
    case Kind::Error:
        // Only an error shows the store's message as its detail; every other kind uses fixed text.
        return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("No se pudo conectar"), message,
                Tone::Failed};
    case Kind::Idle:
        break;
    }
    // Idle breaks out of the switch to this card, and so does any kind value that has no case.
    return {QStringLiteral("person.2.slash"), QStringLiteral("Sin sesión"),
            QStringLiteral("Crea sesión en Android y pega enlace aquí."), Tone::Muted};
}

VedozAzozuverPageController::StatusCard VedozAzozuverPageController::card() const
{
    if (!m_together)
        return statusCard(VedozAzozuverStore::StatusKind::Idle, {});
    return statusCard(m_together->statusKind(), m_together->statusMessage());
}
