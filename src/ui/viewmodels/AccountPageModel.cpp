/*
 * Derives the account page's title, address line and sign-in offer from the account store's
 * session. It re-emits the store's sessionChanged, so bindings on every session-based property
 * refresh together.
 */
#include "ui/viewmodels/AccountPageModel.h"

#include "account/AccountStore.h"

AccountPageModel::AccountPageModel(QObject *parent)
    : QObject(parent)
{
}

QString AccountPageModel::localPart(const QString &email)
{
    return email.section(QLatin1Char('@'), 0, 0);
}

QString AccountPageModel::title(const std::optional<FennSession> &session)
{
    return session ? localPart(session->email) : QStringLiteral("ZeduZizuz");
}

QString AccountPageModel::subtitle(const std::optional<FennSession> &session)
{
    return session ? session->email : QStringLiteral("No has iniciado sesión");
}

AccountStore *AccountPageModel::account() const
{
    return m_account;
}

void AccountPageModel::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    // Cuts all of the old store's connections to this object before the pointer is replaced.
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (account) {
        connect(account, &AccountStore::sessionChanged, this, &AccountPageModel::sessionChanged);
        // Whether the sign-in button shows follows the session too, so the same store signal is
        // relayed twice.
        connect(account, &AccountStore::sessionChanged, this, &AccountPageModel::showsSignInChanged);
    }
    emit accountChanged();
    emit sessionChanged();
    // A different store can hold a different session, so bindings re-read every session-based
    // value.
    emit showsSignInChanged();
}

void AccountPageModel::setBackendConfigured(bool configured)
{
    if (configured == m_backendConfigured)
        return;
    m_backendConfigured = configured;
    emit backendConfiguredChanged();
    emit showsSignInChanged();
}

bool AccountPageModel::signedIn() const
{
    return m_account && m_account->hasSession();
}

QString AccountPageModel::title() const
{
    // Without a store an empty session is passed, giving the signed-out title.
    return title(m_account ? m_account->session() : std::optional<FennSession>());
}

QString AccountPageModel::subtitle() const
{
    return subtitle(m_account ? m_account->session() : std::optional<FennSession>());
}

#include "moc_AccountPageModel.cpp"

void AccountPageModel::signOut()
{
    if (m_account)
        m_account->signOut();
}
