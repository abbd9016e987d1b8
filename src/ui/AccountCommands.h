#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroQmlTask>
#include <QtQml/qqml.h>

class AccountStore;

// The account's calls whose answer a screen waits for: `AccountCommands { account: App.account }`, then
// `signIn(email, password).then(ok => …)`. Each answer is true on success. The call itself belongs to the
// store and finishes even when the screen that made it is gone; without an account the answer is false.
class AccountCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)

public:
    explicit AccountCommands(QObject *parent = nullptr);

    AccountStore *account() const { return m_account; }
    void setAccount(AccountStore *account);

    Q_INVOKABLE QCoro::QmlTask signIn(const QString &email, const QString &password);
    Q_INVOKABLE QCoro::QmlTask signUp(const QString &email, const QString &password);
    Q_INVOKABLE QCoro::QmlTask updateAvatar(const QString &avatarURL);

signals:
    void accountChanged();

private:
    QPointer<AccountStore> m_account;
};
