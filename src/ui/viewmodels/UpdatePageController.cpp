/*
 * Turns the update store's state into the update page's texts and button flags, each computed
 * afresh when read. Every store signal it watches feeds the one stateChanged, so the page rereads
 * all of them whenever any changes.
 */
#include "ui/viewmodels/UpdatePageController.h"

#include "platform/AppVersion.h"

UpdatePageController::UpdatePageController(QObject *parent)
    : QObject(parent)
{
}

QString UpdatePageController::versionText()
{
    return QStringLiteral("Versión ") + AppVersion();
}

QString UpdatePageController::checkText(bool checking)
{
    return checking ? QStringLiteral("Buscando…") : QStringLiteral("Buscar actualización");
}

QString UpdatePageController::updateText(bool downloading, const QString &version)
{
    return downloading ? QStringLiteral("Actualizando…") : QStringLiteral("Actualizar a ZeduZizuz ") + version;
}

void UpdatePageController::setUpdates(UpdateStore *updates)
{
    if (updates == m_updates)
        return;
    // The old store's connections go first, so a store that was swapped out no longer raises
    // stateChanged.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_updates = updates;
    if (updates) {
        m_connections = {
            connect(updates, &UpdateStore::checkingChanged, this, &UpdatePageController::stateChanged),
            connect(updates, &UpdateStore::downloadingChanged, this, &UpdatePageController::stateChanged),
            connect(updates, &UpdateStore::latestChanged, this, &UpdatePageController::stateChanged),
            connect(updates, &UpdateStore::messageChanged, this, &UpdatePageController::stateChanged),
        };
    }
    emit updatesChanged();
    // Raised even when the store becomes null, because every derived property then falls back to
    // its empty or false value.
    emit stateChanged();
}

QString UpdatePageController::checkText() const
{
    return checkText(m_updates && m_updates->checking());
}

QString UpdatePageController::updateText() const
{
    // Without a store the button has no text, rather than the product name with no version after
    // it.
    return m_updates ? updateText(m_updates->downloading(), m_updates->latestVersion()) : QString();
}

QString UpdatePageController::message() const
{
    return m_updates ? m_updates->message() : QString();
}

bool UpdatePageController::canCheck() const
{
    return m_updates && !m_updates->checking();
}

bool UpdatePageController::showsUpdate() const
{
    return m_updates && m_updates->hasLatest();
}

bool UpdatePageController::canUpdate() const
{
    // showsUpdate() already proves m_updates is set, so the dereference is guarded. For example, a
    // release offered while a download runs gives showsUpdate true and canUpdate false.
    return showsUpdate() && !m_updates->downloading();
}

void UpdatePageController::check()
{
    // The store outlives the page and ends its own task.
    if (m_updates)
        m_updates->check(true);
}

void UpdatePageController::downloadLatest()
{
    if (m_updates)
        m_updates->downloadLatest();
}
