/*
 * Gives QML the avatar built from an account store's avatarURL on each read, or an empty
 * AvatarPicture without a store; the store's avatarURLChanged is forwarded as pictureChanged.
 */
#include "ProfileAvatarModel.h"

#include "account/AccountStore.h"

ProfileAvatarModel::ProfileAvatarModel(QObject *parent)
    : QObject(parent)
{
}

AccountStore *ProfileAvatarModel::account() const
{
    return m_account;
}

void ProfileAvatarModel::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (account)
        connect(account, &AccountStore::avatarURLChanged, this, &ProfileAvatarModel::pictureChanged);
    emit accountChanged();
    // pictureChanged fires on every account swap, since the new store's address may differ.
    emit pictureChanged();
}

AvatarPicture ProfileAvatarModel::picture() const
{
    return m_account ? AvatarPicture::from(m_account->avatarURL()) : AvatarPicture();
}

#include "moc_ProfileAvatarModel.cpp"
