/*
 * Saves one avatar preset at a time for a picker sheet. choose checks the index and that no save
 * runs. save sets saving, awaits the account store's updateAvatar with the preset's text, and
 * emits saved only when the update is accepted.
 */
#include "AvatarPickerController.h"

#include "AvatarPicture.h"
#include "account/AccountStore.h"

AvatarPickerController::AvatarPickerController(QObject *parent)
    : QObject(parent)
{
}

AccountStore *AvatarPickerController::account() const
{
    return m_account;
}

void AvatarPickerController::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    m_account = account;
    emit accountChanged();
}

void AvatarPickerController::choose(int index)
{
    // Only indexes 0 to paletteSize - 1 are accepted. Index 8, or any press while saving, is
    // ignored.
    if (m_saving || !m_account || index < 0 || index >= AvatarPicture::paletteSize)
        return;
    save(index);
}

QCoro::Task<> AvatarPickerController::save(int index)
{
    setSaving(true);
    QPointer<AvatarPickerController> self(this);
    // The save goes on when the sheet closes first; the account store outlives it.
    QCoro::Task<bool> update = m_account->updateAvatar(AvatarPicture::presetText(index));
    const bool accepted = co_await std::move(update);
    // If the controller was destroyed meanwhile, nothing of it is touched.
    if (!self)
        co_return;
    // saved comes before saving is cleared. A refused update only re-enables the cells.
    if (accepted)
        emit saved();
    setSaving(false);
}

void AvatarPickerController::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

#include "moc_AvatarPickerController.cpp"
