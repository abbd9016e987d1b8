/*
 * Keeps the signed-in session and the profile flags shown to the user, signing in against the
 * backend's auth endpoints and reading and writing profile rows through its REST paths. The
 * session is kept in a secret store: the constructor starts reading it back, and sign-in and
 * renewal write it again. Every sign-in, sign-out and restored session bumps m_account, and each
 * coroutine notes that number before awaiting and drops its result if it changed, so late replies
 * never touch a newer account. A QPointer to the store is checked after each await because the
 * store may be destroyed while a request is pending.
 */
#include "account/AccountStore.h"
#include "account/AccountLog.h"

#include "account/BackendRecords.h"
#include "platform/SystemClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace {

// Texts shown to the user through the message property.
const QString renewFailedText = QStringLiteral("No se pudo renovar la sesión.");
const QString offlineText = QStringLiteral("Sin acceso a internet. Inténtalo de nuevo.");
const QString confirmEmailText = QStringLiteral("Confirma tu correo antes de iniciar sesión.");

// Paths handed to the backend client; the token path serves both the password grant and the
// refresh_token grant, told apart by the grant_type query.
const QString tokenPath = QStringLiteral("/auth/v1/token");
const QString signUpPath = QStringLiteral("/auth/v1/signup");
const QString profilesPath = QStringLiteral("/rest/v1/profiles");
const QString presencePath = QStringLiteral("/rest/v1/app_presence");
const QString preferredArtistsPath = QStringLiteral("/rest/v1/preferred_artists");

// Request bodies are sent as compact JSON bytes.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Any status from 200 to 299 inclusive counts as a written change.
bool isWriteSuccess(const HttpResponse &response)
{
    return response.status >= 200 && response.status <= 299;
}

// Filter that selects the signed-in user's own row, for example id=eq. followed by the user ID
// text.
BackendQuery rowOf(const FennSession &session)
{
    return {{QStringLiteral("id"), QStringLiteral("eq.") + session.userIDText()}};
}

// Runs on its own so that the keychain outlives a store destroyed meanwhile.
QCoro::Task<> removeStored(std::shared_ptr<SecretStore> secrets)
{
    // signOut starts this and does not wait for it, so a failed removal is never reported.
    co_await secrets->remove();
}

} // namespace

// The one token renewal under way; a renewal asked for meanwhile waits for it instead of spending the
// same refresh token a second time.
class AccountRefreshFlight : public QObject
{
    Q_OBJECT
public:
    // The flight remembers the account number it was started for; refreshAccessToken joins it only
    // while that number is still current.
    AccountRefreshFlight(quint64 account, QObject *parent)
        : QObject(parent)
        , account(account)
    {
    }
    // Waiters of a flight torn down with its store are let go.
    ~AccountRefreshFlight() override
    {
        // m_landed keeps a flight that already landed from releasing its waiters twice.
        if (!m_landed)
            emit landed();
    }

    // Wakes every coroutine awaiting this flight; they get no result and must read the store's
    // state themselves.
    void land()
    {
        m_landed = true;
        emit landed();
    }

    const quint64 account;

signals:
    void landed();

private:
    bool m_landed = false;
};

// A null wall clock falls back to the current UTC time and null alarms to the system clock;
// restore starts here, so restoring may already be true when the constructor returns.
AccountStore::AccountStore(BackendClient backend, std::shared_ptr<SecretStore> secrets, WallClock clock, QObject *parent,
                           std::shared_ptr<Clock> alarms)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_secrets(std::move(secrets))
    , m_clock(clock ? std::move(clock) : WallClock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_alarms(alarms ? std::move(alarms) : std::make_shared<SystemClock>())
{
    restore();
}

AccountStore::~AccountStore() = default;

QDateTime AccountStore::now() const
{
    return m_clock();
}

// Properties

void AccountStore::setSession(std::optional<FennSession> session)
{
    // Clearing an already empty session emits nothing, but setting a session always emits, even
    // when it equals the current one.
    if (!session && !m_session)
        return;
    m_session = std::move(session);
    emit sessionChanged();
}

// This and the setters below emit only when the value really changes.
void AccountStore::setAvatarURL(std::optional<QString> avatarURL)
{
    if (avatarURL == m_avatarURL)
        return;
    m_avatarURL = std::move(avatarURL);
    emit avatarURLChanged();
}

void AccountStore::setOnboarded(bool onboarded)
{
    if (onboarded == m_onboarded)
        return;
    m_onboarded = onboarded;
    emit onboardedChanged();
}

void AccountStore::setOnboardedKnown(bool known)
{
    if (known == m_onboardedKnown)
        return;
    m_onboardedKnown = known;
    emit onboardedKnownChanged();
}

void AccountStore::setProfileLoaded(bool profileLoaded)
{
    if (profileLoaded == m_profileLoaded)
        return;
    m_profileLoaded = profileLoaded;
    emit profileLoadedChanged();
}

void AccountStore::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void AccountStore::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

// Restore at start

void AccountStore::setRestoring(bool restoring)
{
    if (restoring == m_restoring)
        return;
    m_restoring = restoring;
    emit restoringChanged();
}

void AccountStore::restore()
{
    // With FENN_DISABLE_KEYCHAIN set to exactly 1 nothing is read and restoring stays false.
    if (qEnvironmentVariableIsSet("FENN_DISABLE_KEYCHAIN") && qgetenv("FENN_DISABLE_KEYCHAIN") == "1")
        return;
    // Set without a signal; when called from the constructor no one can be connected yet.
    m_restoring = true;
    // A sign-in or sign-out before the keychain answers changes m_account and makes the stored
    // answer stale.
    const quint64 account = m_account;
    // A keychain that does not answer in time leaves its item alone: the next start tries again.
    m_alarms->wakeAt(m_alarms->now() + restoreWait, this, [this] { setRestoring(false); });
    // Started and not awaited; the QPointer lets the read finish harmlessly if the store is
    // destroyed first.
    readStoredSession(m_secrets, this, account);
}

QCoro::Task<> AccountStore::readStoredSession(std::shared_ptr<SecretStore> secrets, QPointer<AccountStore> store,
                                              quint64 account)
{
    const SecretStore::ReadResult stored = co_await secrets->read();
    // The store may have been destroyed while the keychain read was pending.
    if (store)
        store->finishRestore(account, stored);
}

void AccountStore::finishRestore(quint64 account, const SecretStore::ReadResult &stored)
{
    // Too late: the start has gone on signed out, and the answer is dropped unseen.
    if (!m_restoring)
        return;
    // A sign-in or sign-out meanwhile is newer than whatever is stored.
    if (account == m_account && stored.outcome == SecretStore::Outcome::Done) {
        // Stored text that does not parse as a session leaves the user signed out with no message.
        if (auto session = FennSession::fromJsonText(stored.text.toUtf8())) {
            // A restored session counts as a new account number, which the queued upkeep captures.
            const quint64 restored = ++m_account;
            setSession(std::move(session));
            // Queued to a later event loop turn, so the restore is reported over before renewal
            // starts; the upkeep does nothing if a sign-in or sign-out came first.
            QTimer::singleShot(0, this, [this, restored] { restoredSessionUpkeep(restored); });
        }
    }
    // After the session, so that no one sees the restore over without it.
    setRestoring(false);
}

// The stored access token is renewed before the profile is read with it, and the profile read is
// skipped if the account changed during renewal.
QCoro::Task<> AccountStore::restoredSessionUpkeep(quint64 account)
{
    if (account != m_account)
        co_return;
    QPointer<AccountStore> self(this);
    co_await refreshAccessToken();
    if (!self || account != m_account)
        co_return;
    co_await loadProfile();
}

// Keychain

QCoro::Task<bool> AccountStore::saveSession(FennSession session)
{
    // Holding the shared pointer keeps the secret store alive across both awaits even if this
    // store goes away.
    std::shared_ptr<SecretStore> secrets = m_secrets;
    QString text = QString::fromUtf8(session.toJsonText());
    const SecretStore::Outcome written = co_await secrets->write(std::move(text));
    // Only a refused write counts as failure; a missing keychain still returns true.
    if (written != SecretStore::Outcome::Refused)
        co_return true; // stored, or no keychain at all: the session lives in memory for this run
    // What is stored may hold a refresh token that is spent by now.
    co_await secrets->remove();
    co_return false;
}

// The stored session removal starts first, then the counter bump invalidates every pending
// coroutine of the old account before the properties are cleared.
void AccountStore::signOut()
{
    removeStored(m_secrets);
    ++m_account;
    setSession(std::nullopt);
    setAvatarURL(std::nullopt);
    setOnboarded(false);
    setOnboardedKnown(false);
    setProfileLoaded(false);
    setMessage(std::nullopt);
}

// Sign-in and sign-up

QUrl AccountStore::signInURL() const
{
    // The same address and grant that signIn posts credentials to.
    return m_backend.address(tokenPath, {{QStringLiteral("grant_type"), QStringLiteral("password")}});
}

QCoro::Task<bool> AccountStore::signIn(QString email, QString password)
{
    BackendQuery query{{QStringLiteral("grant_type"), QStringLiteral("password")}};
    return authenticate(tokenPath, std::move(query), std::move(email), std::move(password));
}

QCoro::Task<bool> AccountStore::signUp(QString email, QString password)
{
    // Sign-up posts to its own path with no query and shares all of authenticate's handling.
    return authenticate(signUpPath, {}, std::move(email), std::move(password));
}

// loading stays true for the whole attempt; on every path where the store survives, it ends false,
// and every failure sets a message.
QCoro::Task<bool> AccountStore::authenticate(QString path, BackendQuery query, QString email, QString password)
{
    QPointer<AccountStore> self(this);
    setLoading(true);
    setMessage(std::nullopt);

    // Only the email is trimmed; the untrimmed argument is what the session falls back to when the
    // reply carries no email.
    const QJsonObject credentials{
        {QStringLiteral("email"), email.trimmed()},
        {QStringLiteral("password"), password},
    };
    BackendRequest request{"POST", std::move(path), std::move(query), {}, compact(credentials), {}};
    const HttpResponse response = co_await m_backend.send(std::move(request));
    if (!self)
        co_return false;

    auto fail = [this](QString text) {
        setMessage(std::move(text));
        setLoading(false);
        return false;
    };
    // A request that got no response at all is shown as being offline.
    if (!response.hasResponse()) {
        qCWarning(accountLog) << "sign-in got no answer:" << response.error;
        co_return fail(offlineText);
    }
    // Any status above 299 is turned into a message by friendlyMessage from the backend's error
    // text, if it decodes.
    if (response.status > 299) {
        // Wrong credentials are the user's to mend, and the message tells them.
        qCDebug(accountLog) << "sign-in refused with status" << response.status;
        const auto error = SupabaseError::decode(response.body);
        co_return fail(friendlyMessage(error ? error->message : std::nullopt));
    }
    const auto reply = AuthResponse::decode(response.body);
    if (!reply) {
        qCWarning(accountLog) << "sign-in answered with an unreadable body";
        co_return fail(offlineText);
    }
    // A successful reply lacking either token or the user is reported with the confirm-email
    // message.
    if (!reply->accessToken || !reply->refreshToken || !reply->user)
        co_return fail(confirmEmailText);

    FennSession session{*reply->accessToken, *reply->refreshToken, reply->user->id, reply->user->email.value_or(email)};
    // A copy goes to the keychain because the original is installed once the write is done.
    FennSession toStore = session;
    const bool saved = co_await saveSession(std::move(toStore));
    if (!self)
        co_return false;
    // Only a refused keychain write fails the sign-in.
    if (!saved) {
        qCWarning(accountLog) << "the new session could not be kept in the keychain";
        co_return fail(offlineText);
    }

    // The counter is bumped before the session is set, so work still pending for an earlier
    // account drops its result; the refresh time is stamped so maintainSession does not renew a
    // fresh token at once.
    ++m_account;
    setSession(std::move(session));
    m_lastTokenRefresh = now();
    // The profile is read before loading ends, so the caller sees its flags when the task returns
    // true.
    co_await loadProfile();
    if (!self)
        co_return false;
    setLoading(false);
    co_return true;
}

// Upkeep

QCoro::Task<> AccountStore::maintainSession()
{
    if (!m_session)
        co_return;
    QPointer<AccountStore> self(this);
    const quint64 account = m_account;
    // Renewal is due when no renewal succeeded in this run, as after a restore whose renewal
    // failed, or when the last one is at least refreshAge old.
    const bool due
        = !m_lastTokenRefresh || m_lastTokenRefresh->msecsTo(now()) >= std::chrono::milliseconds(refreshAge).count();
    if (due) {
        co_await refreshAccessToken();
        // Signed out or someone else signed in meanwhile: the old account's profile is not wanted.
        if (!self || account != m_account)
            co_return;
    }
    co_await loadProfile();
}

QCoro::Task<> AccountStore::refreshAccessToken()
{
    if (!m_session)
        co_return;
    // A renewal already under way for this same account is joined rather than spending the refresh
    // token again.
    if (m_refreshFlight && m_refreshFlight->account == m_account) {
        QPointer<AccountRefreshFlight> flight = m_refreshFlight;
        co_await qCoro(flight.data(), &AccountRefreshFlight::landed);
        co_return;
    }
    QPointer<AccountStore> self(this);
    // Parented to the store, so destroying the store destroys the flight and its destructor
    // releases the waiters.
    QPointer<AccountRefreshFlight> flight = new AccountRefreshFlight(m_account, this);
    m_refreshFlight = flight;
    co_await renewToken(m_account);
    // If the store or the flight is gone, the flight's destructor has already released the
    // waiters.
    if (!self || !flight)
        co_return;
    // A newer flight, started for another account, is left in place.
    if (m_refreshFlight == flight)
        m_refreshFlight = nullptr;
    flight->land();
    // Checked again after land() in case the flight was destroyed while its waiters were released.
    if (flight)
        flight->deleteLater();
}

QCoro::Task<> AccountStore::renewToken(quint64 account)
{
    QPointer<AccountStore> self(this);
    // Copied before the await: this is the refresh token that gets spent, even if the session
    // changes meanwhile.
    const FennSession current = *m_session;
    const QJsonObject grant{{QStringLiteral("refresh_token"), current.refreshToken}};
    BackendRequest request{"POST", tokenPath,      {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                           {},     compact(grant), {}};
    const HttpResponse response = co_await m_backend.send(std::move(request));
    // A reply for an account that is no longer signed in must not bring it back.
    if (!self || account != m_account)
        co_return;
    // No answer shows a message; a status of 300 or above is only logged and the current session
    // is kept unchanged.
    if (!response.hasResponse()) {
        qCWarning(accountLog) << "session renewal got no answer:" << response.error;
        setMessage(renewFailedText);
        co_return;
    }
    if (response.status >= 300) {
        qCWarning(accountLog) << "session renewal answered with status" << response.status;
        co_return;
    }
    const auto reply = AuthResponse::decode(response.body);
    if (!reply) {
        qCWarning(accountLog) << "session renewal answered with an unreadable body";
        setMessage(renewFailedText);
        co_return;
    }
    // A reply without both tokens is dropped silently and the current session stays.
    if (!reply->accessToken || !reply->refreshToken)
        co_return;

    // A reply without the user keeps the current user ID, and one without an email keeps the
    // current email.
    FennSession renewed{*reply->accessToken, *reply->refreshToken, reply->user ? reply->user->id : current.userID,
                        reply->user && reply->user->email ? *reply->user->email : current.email};
    FennSession toStore = renewed;
    const bool saved = co_await saveSession(std::move(toStore));
    if (!self || account != m_account)
        co_return;
    // The old refresh token is spent either way: the new session is the only usable one for this run.
    if (!saved) {
        qCWarning(accountLog) << "the renewed session could not be kept in the keychain";
        setMessage(renewFailedText);
    }
    // Unlike sign-in, a failed keychain write still installs the renewed session, and the refresh
    // time is stamped only here.
    setSession(std::move(renewed));
    m_lastTokenRefresh = now();
}

QCoro::Task<> AccountStore::loadProfile()
{
    // Signed out, the profile counts as loaded with its flags left as they are.
    if (!m_session) {
        setProfileLoaded(true);
        co_return;
    }
    QPointer<AccountStore> self(this);
    const quint64 account = m_account;
    const FennSession current = *m_session;
    BackendQuery query{{QStringLiteral("select"), QStringLiteral("avatar_url,onboarded")}};
    query.append(rowOf(current));
    // Asks only for the avatar and onboarding columns of the user's own row, sent with the access
    // token.
    BackendRequest request{"GET", profilesPath, std::move(query), current.accessToken, {}, {}};
    const HttpResponse response = co_await m_backend.send(std::move(request));
    // Another account's flags must not land on this one, nor undo a sign-out.
    if (!self || account != m_account)
        co_return;
    // A status other than 200 or an unreadable body marks the profile loaded but leaves the flags
    // untouched and onboardedKnown unchanged.
    const auto rows = response.status == 200 ? Profile::decodeList(response.body) : std::nullopt;
    if (!rows) {
        setProfileLoaded(true);
        co_return;
    }
    // No row means a default profile: onboarded becomes false yet known.
    const Profile row = rows->isEmpty() ? Profile{} : rows->first();
    setAvatarURL(row.avatarURL);
    setOnboarded(row.onboarded.value_or(false));
    setOnboardedKnown(true);
    setProfileLoaded(true);
}

// Writes

QCoro::Task<> AccountStore::reportPresence(std::optional<Track> track, bool isPlaying, bool appActive)
{
    if (!m_session)
        co_return;
    const FennSession current = *m_session;
    // One timestamp fills both last_seen_at and updated_at.
    const QString seenAt = now().toUTC().toString(Qt::ISODate);
    const QJsonValue null(QJsonValue::Null);
    // Missing song details are sent as JSON null rather than left out, so each report overwrites
    // every song column.
    const QJsonObject presence{
        {QStringLiteral("user_id"), current.userIDText()},
        {QStringLiteral("app_active"), appActive},
        {QStringLiteral("is_playing"), isPlaying},
        {QStringLiteral("song_id"), track && track->cloudID ? QJsonValue(*track->cloudID) : null},
        {QStringLiteral("song_title"), track ? QJsonValue(track->title) : null},
        {QStringLiteral("song_artist"), track ? QJsonValue(track->artist) : null},
        {QStringLiteral("song_thumbnail_url"),
         track && track->artworkURL ? QJsonValue(encodedUrlText(*track->artworkURL)) : null},
        {QStringLiteral("last_seen_at"), seenAt},
        {QStringLiteral("updated_at"), seenAt},
    };
    // An upsert keyed on user_id keeps one presence row per user; the response is not read and
    // failures are ignored.
    BackendRequest request{"POST",
                           presencePath,
                           {{QStringLiteral("on_conflict"), QStringLiteral("user_id")}},
                           current.accessToken,
                           compact(presence),
                           "resolution=merge-duplicates,return=minimal"};
    co_await m_backend.send(std::move(request));
}

QCoro::Task<bool> AccountStore::updateAvatar(QString avatarURL)
{
    if (!m_session)
        co_return false;
    QPointer<AccountStore> self(this);
    const quint64 account = m_account;
    const FennSession current = *m_session;
    const QJsonObject change{{QStringLiteral("avatar_url"), avatarURL}};
    BackendRequest request{"PATCH", profilesPath, rowOf(current), current.accessToken, compact(change), {}};
    const HttpResponse response = co_await m_backend.send(std::move(request));
    // The avatar property changes only after a 2xx reply for the same account.
    if (!self || account != m_account || !isWriteSuccess(response))
        co_return false;
    setAvatarURL(std::move(avatarURL));
    co_return true;
}

QCoro::Task<bool> AccountStore::completeOnboarding(QList<ArtistSuggestion> artists)
{
    // An empty artist list fails at once without any request.
    if (!m_session || artists.isEmpty())
        co_return false;
    QPointer<AccountStore> self(this);
    const quint64 account = m_account;
    const FennSession current = *m_session;

    QList<PreferredArtistWrite> rows;
    for (const ArtistSuggestion &artist : artists) {
        rows.append({current.userIDText(), artist.id, artist.name,
                     artist.artworkURL ? std::optional<QString>(encodedUrlText(*artist.artworkURL)) : std::nullopt,
                     QStringLiteral("onboarding")});
    }
    // Keyed on user and artist, so repeating onboarding merges rows instead of adding duplicates.
    BackendRequest chosen{"POST",
                          preferredArtistsPath,
                          {{QStringLiteral("on_conflict"), QStringLiteral("user_id,artist_id")}},
                          current.accessToken,
                          PreferredArtistWrite::encodeList(rows),
                          "resolution=merge-duplicates"};
    const HttpResponse saved = co_await m_backend.send(std::move(chosen));
    if (!self || account != m_account || !isWriteSuccess(saved))
        co_return false;

    // The flag is written only after the artists were saved; if this write fails the artists stay
    // saved while onboarded stays false.
    const QJsonObject flag{{QStringLiteral("onboarded"), true}};
    BackendRequest done{"PATCH", profilesPath, rowOf(current), current.accessToken, compact(flag), {}};
    const HttpResponse marked = co_await m_backend.send(std::move(done));
    if (!self || account != m_account || !isWriteSuccess(marked))
        co_return false;
    setOnboarded(true);
    setOnboardedKnown(true);
    co_return true;
}

// Messages

QString AccountStore::friendlyMessage(const std::optional<QString> &errorMessage)
{
    // Matches are case-insensitive substrings checked in order, first match wins: "Invalid login
    // credentials" gives the wrong-credentials text, and a missing message gives the generic one.
    const QString text = errorMessage.value_or(QString()).toLower();
    if (text.contains(QLatin1String("invalid login")))
        return QStringLiteral("Correo o contraseña incorrectos.");
    if (text.contains(QLatin1String("email not confirmed")))
        return confirmEmailText;
    if (text.contains(QLatin1String("already registered")))
        return QStringLiteral("Este correo ya tiene una cuenta.");
    if (text.contains(QLatin1String("password")))
        return QStringLiteral("La contraseña no cumple los requisitos.");
    return QStringLiteral("No se pudo completar el inicio de sesión.");
}

#include "AccountStore.moc"
