/*
 * Exposes the update store's prompt state to the interface: shown and message follow the store,
 * re-notified on either of its two signals, and every way of closing dismisses the prompt.
 */
#include "session/UpdatePrompt.h"

#include "updater/UpdateStore.h"

UpdatePrompt::UpdatePrompt(UpdateStore &updates, QObject *parent)
    : QObject(parent)
    , m_updates(updates)
{
    connect(&m_updates, &UpdateStore::shouldPromptChanged, this, &UpdatePrompt::changed);
    connect(&m_updates, &UpdateStore::latestChanged, this, &UpdatePrompt::changed);
}

bool UpdatePrompt::shown() const
{
    return m_updates.shouldPrompt();
}

void UpdatePrompt::setShown(bool shown)
{
    if (!shown)
        m_updates.dismissPrompt();
}

QString UpdatePrompt::title() const
{
    return QStringLiteral("Actualización disponible");
}

QString UpdatePrompt::message() const
{
    const auto &latest = m_updates.latest();
    // With no release known the version is empty, leaving a blank in the text.
    const QString tag = latest ? latest->version() : QString();
    return QStringLiteral("ZeduZizuz %1 está disponible. Se instalará y reiniciará automáticamente.").arg(tag);
}

void UpdatePrompt::postpone()
{
    m_updates.dismissPrompt();
}

void UpdatePrompt::install()
{
    // The prompt closes as the button is chosen; the update runs after.
    setShown(false);
    download();
}

QCoro::Task<> UpdatePrompt::download()
{
    // The prompt was dismissed before this starts; install() does not await the returned task.
    QCoro::Task<> update = m_updates.downloadLatest();
    co_await std::move(update);
}

#include "moc_UpdatePrompt.cpp"
