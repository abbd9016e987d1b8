/*
 * Gives QML the avatar built from an account store's avatarURL on each read, or an empty
 * AvatarPicture without a store, and forwards the store's avatarURLChanged as pictureChanged.
 */
#include "ProfileAvatarController.h"

#include "account/AccountStore.h"

ProfileAvatarController::ProfileAvatarController(QObject *parent)
    : QObject(parent)
{
}

AccountStore *ProfileAvatarController::account() const
{
    return m_account;
}

void ProfileAvatarController::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    // Every connection from the old store to this object is dropped, not only the one made here.
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (account)
        connect(account, &AccountStore::avatarURLChanged, this, &ProfileAvatarController::pictureChanged);
    emit accountChanged();
    emit pictureChanged();
}

AvatarPicture ProfileAvatarController::picture() const
{
    return m_account ? AvatarPicture::from(m_account->avatarURL()) : AvatarPicture();
}

#include "moc_ProfileAvatarController.cpp"
