/*
 * Maps the account store's flags to one overlay kind. Each store signal that matters re-runs
 * evaluate, which recomputes the kind and emits only when it changes.
 */
#include "session/AccountOverlay.h"

#include "account/AccountStore.h"

// The order of the checks matters: restoring comes before signedIn, so a session still being read
// shows Syncing and not SignIn.
AccountOverlay::Kind AccountOverlay::kindFor(const State &state)
{
    if (!state.backendConfigured)
        return None;
    if (state.restoring)
        return Syncing;
    if (!state.signedIn)
        return SignIn;
    if (!state.profileLoaded)
        return Syncing;
    if (state.onboardedKnown && !state.onboarded)
        return Onboarding;
    return None;
}

AccountOverlay::AccountOverlay(AccountStore &account, bool backendConfigured, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_backendConfigured(backendConfigured)
{
    for (auto changed : {&AccountStore::restoringChanged, &AccountStore::sessionChanged,
                         &AccountStore::profileLoadedChanged, &AccountStore::onboardedKnownChanged,
                         &AccountStore::onboardedChanged})
        connect(&m_account, changed, this, &AccountOverlay::evaluate);
    evaluate();
}

void AccountOverlay::evaluate()
{
    const Kind next = kindFor({m_backendConfigured, m_account.restoring(), m_account.session().has_value(),
                               m_account.profileLoaded(), m_account.onboardedKnown(), m_account.onboarded()});
    if (next == m_kind)
        return;
    // Computed before m_kind is overwritten, because it depends on the previous kind. Signing out
    // from onboarding loses the session and so does not count as completion.
    const bool completed = m_kind == Onboarding && m_account.onboarded() && m_account.session().has_value();
    m_kind = next;
    emit kindChanged();
    if (completed)
        emit onboardingCompleted();
}
