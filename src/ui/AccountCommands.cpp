/*
 * Forwards a view's account calls to the AccountStore it is given, and answers false at once when
 * there is none; the store's own task is what the view awaits.
 */
#include "ui/AccountCommands.h"

#include "account/AccountStore.h"

namespace {

// An already finished task holding false, so a view's then() still runs when there is no account.
QCoro::Task<bool> refused()
{
    co_return false;
}

} // namespace

AccountCommands::AccountCommands(QObject *parent)
    : QObject(parent)
{
}

void AccountCommands::setAccount(AccountStore *account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit accountChanged();
}

QCoro::QmlTask AccountCommands::signIn(const QString &email, const QString &password)
{
    return m_account ? m_account->signIn(email, password) : refused();
}

QCoro::QmlTask AccountCommands::signUp(const QString &email, const QString &password)
{
    return m_account ? m_account->signUp(email, password) : refused();
}

QCoro::QmlTask AccountCommands::updateAvatar(const QString &avatarURL)
{
    return m_account ? m_account->updateAvatar(avatarURL) : refused();
}
