#pragma once

#include "account/BackendClient.h"
#include "account/FennSession.h"
#include "catalog/ArtistSuggestion.h"
#include "catalog/Track.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountRefreshFlight;

// The user's backend account: the session kept in the keychain, sign-in and sign-up, the periodic
// renewal of the token, the profile's avatar and onboarding flag, and the presence and profile writes.
// One instance for the whole process, created by the application.
class AccountStore : public QObject
{
    Q_OBJECT
    // The session's email and userID; an empty session (no userID) when signed out.
    Q_PROPERTY(FennSession session READ sessionOrEmpty NOTIFY sessionChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    // An image address or "preset:" + a colour index; empty when there is none.
    Q_PROPERTY(QString avatarURL READ avatarURLText NOTIFY avatarURLChanged)
    Q_PROPERTY(bool hasAvatarURL READ hasAvatarURL NOTIFY avatarURLChanged)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY onboardedChanged)
    // Whether `onboarded` is the profile's own answer: a load that succeeded, or an onboarding saved in this
    // run. A failed load leaves it as it was, so a failure never reads as "not onboarded".
    Q_PROPERTY(bool onboardedKnown READ onboardedKnown NOTIFY onboardedKnownChanged)
    Q_PROPERTY(bool profileLoaded READ profileLoaded NOTIFY profileLoadedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The last user-facing text, empty when there is none; the sign-in screen resets it.
    Q_PROPERTY(QString message READ messageText RESET clearMessage NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    // True from construction until the stored session has been read back (or the keychain did not answer
    // in time): neither signed in nor signed out is known yet.
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)

public:
    // Reads the date and time (token ages are dates); the shared Clock only measures intervals.
    using WallClock = std::function<QDateTime()>;

    static inline const QString keychainService = QStringLiteral("ziv.idudavore.dovad");
    static inline const QString keychainAccount = QStringLiteral("session");
    // How long the start waits for the keychain before it gives up and starts signed out.
    static constexpr std::chrono::milliseconds restoreWait{3000};
    // A token older than this is renewed by maintainSession().
    static constexpr std::chrono::seconds refreshAge{2700};

    // Starts restoring the session stored in `secrets` at once, unless FENN_DISABLE_KEYCHAIN is "1"; the
    // keychain's answer arrives from the event loop. An empty clock is the system's; so is an empty
    // `alarms`, the clock the restore's bound waits on.
    AccountStore(BackendClient backend, std::shared_ptr<SecretStore> secrets, WallClock clock = {},
                 QObject *parent = nullptr, std::shared_ptr<Clock> alarms = {});
    ~AccountStore() override;

    const std::optional<FennSession> &session() const { return m_session; }
    const std::optional<QString> &avatarURL() const { return m_avatarURL; }
    bool onboarded() const { return m_onboarded; }
    bool onboardedKnown() const { return m_onboardedKnown; }
    bool profileLoaded() const { return m_profileLoaded; }
    bool loading() const { return m_loading; }
    bool restoring() const { return m_restoring; }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    // Memory only: the last successful sign-in, sign-up or token renewal.
    const std::optional<QDateTime> &lastTokenRefresh() const { return m_lastTokenRefresh; }

    FennSession sessionOrEmpty() const { return m_session.value_or(FennSession()); }
    bool hasSession() const { return m_session.has_value(); }
    QString avatarURLText() const { return m_avatarURL.value_or(QString()); }
    bool hasAvatarURL() const { return m_avatarURL.has_value(); }
    QString messageText() const { return m_message.value_or(QString()); }
    bool hasMessage() const { return m_message.has_value(); }
    Q_INVOKABLE void clearMessage() { setMessage(std::nullopt); }

    // The sign-in endpoint: base address + "/auth/v1/token?grant_type=password".
    QUrl signInURL() const;

    // True when signed in with the new session and its profile loaded.
    QCoro::Task<bool> signIn(QString email, QString password);
    QCoro::Task<bool> signUp(QString email, QString password);

    // Renews the token when none was renewed in this run or the last renewal is refreshAge old, then
    // reloads the profile.
    QCoro::Task<> maintainSession();
    QCoro::Task<> loadProfile();
    Q_INVOKABLE void signOut();

    QCoro::Task<> reportPresence(std::optional<Track> track, bool isPlaying, bool appActive);
    QCoro::Task<bool> updateAvatar(QString avatarURL);
    QCoro::Task<bool> completeOnboarding(QList<ArtistSuggestion> artists);

    // The Spanish text for a failing authentication reply's error message.
    static QString friendlyMessage(const std::optional<QString> &errorMessage);

signals:
    void sessionChanged();
    void avatarURLChanged();
    void onboardedChanged();
    void onboardedKnownChanged();
    void profileLoadedChanged();
    void loadingChanged();
    void messageChanged();
    void restoringChanged();

private:
    void restore();
    static QCoro::Task<> readStoredSession(std::shared_ptr<SecretStore> secrets, QPointer<AccountStore> store,
                                           quint64 account);
    void finishRestore(quint64 account, const SecretStore::ReadResult &stored);
    void setRestoring(bool restoring);
    QCoro::Task<> restoredSessionUpkeep(quint64 account);
    QCoro::Task<bool> authenticate(QString path, BackendQuery query, QString email, QString password);
    QCoro::Task<> refreshAccessToken();
    QCoro::Task<> renewToken(quint64 account);
    // Stores the session; false only when the keychain refused it (the stored item is then removed).
    QCoro::Task<bool> saveSession(FennSession session);

    void setSession(std::optional<FennSession> session);
    void setAvatarURL(std::optional<QString> avatarURL);
    void setOnboarded(bool onboarded);
    void setOnboardedKnown(bool known);
    void setProfileLoaded(bool profileLoaded);
    void setLoading(bool loading);
    QDateTime now() const;

    BackendClient m_backend;
    std::shared_ptr<SecretStore> m_secrets;
    WallClock m_clock;
    std::shared_ptr<Clock> m_alarms;

    std::optional<FennSession> m_session;
    std::optional<QString> m_avatarURL;
    bool m_onboarded = false;
    bool m_onboardedKnown = false;
    bool m_profileLoaded = false;
    bool m_loading = false;
    bool m_restoring = false;
    std::optional<QString> m_message;
    std::optional<QDateTime> m_lastTokenRefresh;

    // Changes whenever the signed-in account changes (sign-in, sign-up, restore, sign-out), so that a
    // reply started for an earlier account is dropped. A token renewal keeps it.
    quint64 m_account = 0;
    QPointer<AccountRefreshFlight> m_refreshFlight;
};
