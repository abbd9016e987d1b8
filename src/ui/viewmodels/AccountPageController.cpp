/*
 * Turns the account store's session into the account page's name, address line and sign-in button.
 * It relays the store's sessionChanged as its own signals, so bindings re-read title, subtitle,
 * signedIn and showsSignIn whenever the session moves.
 */
#include "ui/viewmodels/AccountPageController.h"

#include "account/AccountStore.h"

AccountPageController::AccountPageController(QObject *parent)
    : QObject(parent)
{
}

QString AccountPageController::localPart(const QString &email)
{
    return email.section(QLatin1Char('@'), 0, 0);
}

QString AccountPageController::title(const std::optional<FennSession> &session)
{
    return session ? localPart(session->email) : QStringLiteral("ZeduZizuz");
}

QString AccountPageController::subtitle(const std::optional<FennSession> &session)
{
    return session ? session->email : QStringLiteral("No has iniciado sesión");
}

AccountStore *AccountPageController::account() const
{
    return m_account;
}

void AccountPageController::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    // Drops every connection from the old store to this object, so its session no longer drives
    // the page.
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (account) {
        connect(account, &AccountStore::sessionChanged, this, &AccountPageController::sessionChanged);
        // showsSignIn depends on signedIn, so the store's signal feeds both.
        connect(account, &AccountStore::sessionChanged, this, &AccountPageController::showsSignInChanged);
    }
    // The new store's session may differ from the old one, so all three are announced even without
    // a session change.
    emit accountChanged();
    emit sessionChanged();
    emit showsSignInChanged();
}

void AccountPageController::setBackendConfigured(bool configured)
{
    if (configured == m_backendConfigured)
        return;
    m_backendConfigured = configured;
    emit backendConfiguredChanged();
    // showsSignIn also reads this flag.
    emit showsSignInChanged();
}

bool AccountPageController::signedIn() const
{
    return m_account && m_account->hasSession();
}

QString AccountPageController::title() const
{
    // No store counts as signed out and yields the signed-out title.
    return title(m_account ? m_account->session() : std::optional<FennSession>());
}

QString AccountPageController::subtitle() const
{
    return subtitle(m_account ? m_account->session() : std::optional<FennSession>());
}

#include "moc_AccountPageController.cpp"

void AccountPageController::signOut()
{
    if (m_account)
        m_account->signOut();
}
