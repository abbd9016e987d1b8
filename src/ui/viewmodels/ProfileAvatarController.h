/*
 * Declares a QML element whose picture is computed on each read from the attached account store,
 * not cached; setting the account emits accountChanged and then pictureChanged.
 */
#pragma once

#include "AvatarPicture.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

class AccountStore;

// The avatar of the account's `avatarURL`, redone whenever it changes.
class ProfileAvatarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(AvatarPicture picture READ picture NOTIFY pictureChanged)

public:
    explicit ProfileAvatarController(QObject *parent = nullptr);

    AccountStore *account() const;
    void setAccount(AccountStore *account);
    AvatarPicture picture() const;

signals:
    void accountChanged();
    void pictureChanged();

private:
    // A destroyed store reads as null here, so picture falls back to the empty AvatarPicture.
    QPointer<AccountStore> m_account;
};
