#pragma once

#include <QObject>

class AccountStore;

// What stands in front of the window's tabs for the account: the sign-in screen, the "Sincronizando tu
// cuenta…" layer, the artist onboarding, or nothing. Follows the account store alone.
class AccountOverlay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind NOTIFY kindChanged)

public:
    enum Kind { None, SignIn, Syncing, Onboarding };
    Q_ENUM(Kind)

    struct State
    {
        bool backendConfigured = false;
        bool restoring = false;
        bool signedIn = false;
        bool profileLoaded = false;
        bool onboardedKnown = false;
        bool onboarded = false;
    };

    // Without a backend there is no account to sign in to: the application runs as the guest, no overlay.
    // While the stored session is read the progress layer shows, so a signed-in start never flashes the
    // sign-in screen. Onboarding only follows a profile load that answered "not onboarded"; a failed load
    // is no answer.
    static Kind kindFor(const State &state);

    AccountOverlay(AccountStore &account, bool backendConfigured, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }

signals:
    void kindChanged();
    // The onboarding overlay went away because the profile is now onboarded: the onboarding screen is
    // destroyed at this moment, so whatever follows its completion starts from here.
    void onboardingCompleted();

private:
    void evaluate();

    AccountStore &m_account;
    bool m_backendConfigured;
    Kind m_kind = None;
};
