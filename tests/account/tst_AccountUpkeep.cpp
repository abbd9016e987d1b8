/*
 * Exercises how AccountStore keeps a session alive: renewing the tokens once they are due, reading
 * the profile, signing out, and restoring a stored session at start-up. Each test builds the store
 * through AccountHarness, which supplies a scripted backend, a scripted secret store and a clock
 * the test can move. Most tests first sign in and then clear the backend's and the secret store's
 * records, so later counts see only the upkeep. They then move the clock, script replies, and
 * drive the store's coroutines to completion with QCoro::waitFor. Finally they check the store's
 * state, the requests the backend recorded and the keychain operations, in that order.
 */
#include "account/AccountStore.h"

#include "AccountHarness.h"
#include "PromptTry.h"
#include "Settle.h"
#include "TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>

using OptionalText = std::optional<QString>;
// Registers both types with the meta-type system so QTest data columns and QFETCH can carry an
// optional message and a keychain outcome.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(SecretStore::Outcome)

namespace {

using namespace std::chrono_literals;

// Whatever the store goes on with by itself is queued by now: runs it, then tells whether a request has gone out
// (each has a reply of the session's, which stays until the loop deletes it).
bool requestsSent(AccountHarness &harness)
{
    // The queued work is run in two passes, events first and then posted events, so that anything
    // the store schedules from inside the first pass has also run before the check.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // A request counts as sent if the manager still owns a reply for it or if the fake backend has
    // recorded it. Either sign alone is enough.
    return !harness.http.manager().findChildren<QNetworkReply *>().isEmpty() || !harness.backend.requests().isEmpty();
}

// Every request that has gone out has had its answer.
bool allAnswered(AccountHarness &harness)
{
    // Replies are looked up as children of the session's manager. Replies the event loop has
    // already deleted no longer show up here.
    const QList<QNetworkReply *> replies = harness.http.manager().findChildren<QNetworkReply *>();
    // If there are no replies at all, all_of returns true, so an empty list counts as fully
    // answered.
    return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) { return reply->isFinished(); });
}

std::optional<FennSession> storedSession(const ScriptedSecretStore &secrets)
{
    // Gives nullopt when nothing is stored, and otherwise whatever FennSession::fromJsonText makes
    // of the stored text. Callers that use -> on the result rely on both an item being present and
    // its text parsing.
    return secrets.stored ? FennSession::fromJsonText(secrets.stored->toUtf8()) : std::nullopt;
}

// Serialises a session the same way the store does, so tests can seed the scripted keychain with
// an item the store will accept.
QString storedText(const FennSession &session)
{
    return QString::fromUtf8(session.toJsonText());
}

// The session the restore tests place in the keychain. Its access token, refresh token and email
// are the ones the restore checks compare against.
const FennSession restoredA{"acc-A", "ref-A", AccountHarness::firstUser, "a@example.mx"};

} // namespace

// Each _data slot fills the table that the slot of the same name without the suffix reads with
// QFETCH, once per row.
class tst_AccountUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void nothingWithoutSession();
    void refreshWhenDue_data();
    void refreshWhenDue();
    void refreshReplies_data();
    void refreshReplies();
    void refreshedSessionTheKeychainRefuses();
    void refreshedSessionWithoutKeychain();
    void oneRefreshAtATime();
    void lateResultsAreDropped_data();
    void lateResultsAreDropped();
    void profileLoad_data();
    void profileLoad();
    void failedFirstProfileLoad();
    void signOutForgetsLocally();
    void restoreAtStart();
    void restoreWhoseRefreshIsRefused();
    void signOutWhileRestoring();
    void keychainSwitch_data();
    void keychainSwitch();
    void nothingRestored_data();
    void nothingRestored();
    void restoreLetsTheThreadRun();
    void keychainSlowerThanTheBound();
};

// Without a session, neither upkeep nor a profile load reaches the backend. A profile load still
// ends as loaded, with no avatar and the onboarding state left unknown.
void tst_AccountUpkeep::nothingWithoutSession()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    QCoro::waitFor(store->maintainSession());
    QVERIFY(harness.backend.requests().isEmpty());
    QVERIFY(!store->profileLoaded());
    QVERIFY(!store->lastTokenRefresh());

    QCoro::waitFor(store->loadProfile());
    QVERIFY(harness.backend.requests().isEmpty());
    QVERIFY(store->profileLoaded());
    QCOMPARE(store->avatarURL(), std::nullopt);
    QVERIFY(!store->onboarded());
    QVERIFY(!store->onboardedKnown());
}

// The rows probe the renewal threshold of 2700 s after the last renewal, where signing in counts
// as a renewal. 2699.999 s stays short and exactly 2700000 ms renews. A clock moved back 600 s
// gives a negative elapsed time, which must not renew.
void tst_AccountUpkeep::refreshWhenDue_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("refreshes");

    QTest::newRow("just signed in") << qint64(0) << false;
    QTest::newRow("2699 s") << qint64(2699000) << false;
    QTest::newRow("2699.999 s") << qint64(2699999) << false;
    QTest::newRow("2700 s") << qint64(2700000) << true;
    QTest::newRow("a day") << qint64(86400000) << true;
    QTest::newRow("clock set back") << qint64(-600000) << false;
}

void tst_AccountUpkeep::refreshWhenDue()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, refreshes);

    AccountHarness harness;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx"));
    // Clears the sign-in's requests so the counts below see only this upkeep.
    harness.backend.reset();
    harness.advance(std::chrono::milliseconds(elapsedMs));
    harness.backend.reply(FakeBackend::refreshGrant,
                          FakeBackend::session("acc-A2", "ref-A2", AccountHarness::firstUser, "a@example.mx"));

    QCoro::waitFor(store->maintainSession());
    QCOMPARE(harness.backend.violations(), QStringList());
    QCOMPARE(harness.backend.count(FakeBackend::refreshGrant), refreshes ? 1 : 0);
    // The profile is read exactly once whether or not a renewal happened.
    QCOMPARE(harness.backend.count(FakeBackend::profilesRead), 1);
    QCOMPARE(store->session()->accessToken, QString(refreshes ? "acc-A2" : "acc-A"));
    // The profile read carries whichever access token the store holds after the upkeep, which
    // shows the read comes after the renewal.
    QCOMPARE(harness.backend.requests(FakeBackend::profilesRead).first().header("Authorization"),
             "Bearer " + store->session()->accessToken.toUtf8());
    if (!refreshes)
        return;

    // The renewal restarts the count.
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(harness.now()));
    // Trace from the renewal at now: 2699 s later the count stays 1, and one second after that it
    // reaches 2. The second grant must send the renewed refresh token ref-A2, not the original
    // ref-A.
    harness.advance(2699s);
    QCoro::waitFor(store->maintainSession());
    QCOMPARE(harness.backend.count(FakeBackend::refreshGrant), 1);
    harness.advance(1s);
    QCoro::waitFor(store->maintainSession());
    QCOMPARE(harness.backend.count(FakeBackend::refreshGrant), 2);
    QCOMPARE(QJsonDocument::fromJson(harness.backend.requests(FakeBackend::refreshGrant).last().body).object(),
             (QJsonObject{{"refresh_token", "ref-A2"}}));
}

// The rows split replies into three groups. Renewals: a missing email or user keeps the old one,
// and status 299 counts as success. Silent refusals: 401, 300, or a missing token leave no
// message. Failures: malformed bodies, a dropped connection, or a time-out set the store's renewal
// message.
void tst_AccountUpkeep::refreshReplies_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("renewed");
    QTest::addColumn<QString>("accessToken");
    QTest::addColumn<QUuid>("userID");
    QTest::addColumn<QString>("email");
    QTest::addColumn<OptionalText>("message");

    const QUuid a = AccountHarness::firstUser;
    const QUuid b = AccountHarness::secondUser;
    const OptionalText none;
    // The message text the store is expected to show when a renewal fails.
    const OptionalText failed(QStringLiteral("No se pudo renovar la sesión."));

    QTest::newRow("full reply") << FakeReply::json(FakeBackend::authBody("acc-2", "ref-2", b, "new@example.mx")) << true
                                << "acc-2" << b << "new@example.mx" << none;
    QTest::newRow("user without email") << FakeReply::json(FakeBackend::authBody("acc-2", "ref-2", b, std::nullopt))
                                        << true << "acc-2" << b << "a@example.mx" << none;
    QTest::newRow("no user") << FakeReply::json(FakeBackend::authBody("acc-2", "ref-2", std::nullopt, std::nullopt))
                             << true << "acc-2" << a << "a@example.mx" << none;
    QTest::newRow("299 accepted") << FakeReply::json(
        FakeBackend::authBody("acc-2", "ref-2", std::nullopt, std::nullopt), 299)
                                  << true << "acc-2" << a << "a@example.mx" << none;
    QTest::newRow("401 is silent") << FakeBackend::error(401, "message", "Invalid Refresh Token") << false << "acc-A"
                                   << a << "a@example.mx" << none;
    // A 300 falls outside the accepted range, so it is refused without a message even though it is
    // no error status.
    QTest::newRow("300 is silent") << FakeReply{300, {}, {}, 0, false} << false << "acc-A" << a << "a@example.mx"
                                   << none;
    QTest::newRow("no refresh token") << FakeReply::json(FakeBackend::authBody("acc-2", std::nullopt, a, "x")) << false
                                      << "acc-A" << a << "a@example.mx" << none;
    QTest::newRow("no access token") << FakeReply::json(FakeBackend::authBody(std::nullopt, "ref-2", a, "x")) << false
                                     << "acc-A" << a << "a@example.mx" << none;
    QTest::newRow("not JSON") << FakeReply{200, {}, "<html/>", 0, false} << false << "acc-A" << a << "a@example.mx"
                              << failed;
    QTest::newRow("malformed user id") << FakeReply::json(
        R"({"access_token":"acc-2","refresh_token":"ref-2","user":{"id":"x"}})")
                                       << false << "acc-A" << a << "a@example.mx" << failed;
    QTest::newRow("dropped connection") << FakeReply::dropped() << false << "acc-A" << a << "a@example.mx" << failed;
    // A reply that arrives after 2000 ms, far beyond the 150 ms time-out the test sets for delayed
    // rows, so the store gives up on it first.
    FakeReply slow = FakeReply::json(FakeBackend::authBody("acc-2", "ref-2", a, "x"));
    slow.delayMs = 2000;
    QTest::newRow("time-out") << slow << false << "acc-A" << a << "a@example.mx" << failed;
}

void tst_AccountUpkeep::refreshReplies()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, renewed);
    QFETCH(QString, accessToken);
    QFETCH(QUuid, userID);
    QFETCH(QString, email);
    QFETCH(OptionalText, message);

    AccountHarness harness;
    // Only the row that waits out the time-out pays for it; the fake answers the others within milliseconds.
    if (reply.delayMs > 0)
        harness.timeout = 150ms;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx"));
    const QDateTime signedInAt = harness.now();
    harness.backend.reset();
    // Clears the sign-in's keychain write so that only writes made by the upkeep are compared
    // below.
    harness.secrets->operations.clear();
    // 3000 s is past the 2700 s threshold, so the upkeep must attempt a renewal.
    harness.advance(3000s);
    harness.backend.reply(FakeBackend::refreshGrant, reply);

    QCoro::waitFor(store->maintainSession());

    QCOMPARE(harness.backend.violations(), QStringList());
    const auto refreshes = harness.backend.requests(FakeBackend::refreshGrant);
    // FakeHttpServer::sentOnce judges the grant count against whether the connection was dropped.
    // On failure the count is printed.
    QVERIFY2(FakeHttpServer::sentOnce(refreshes.size(), reply.dropConnection),
             qPrintable(QString::number(refreshes.size())));
    // Every grant attempt, including any resend, presents the sign-in's refresh token ref-A.
    for (const RecordedRequest &refresh : refreshes)
        QCOMPARE(QJsonDocument::fromJson(refresh.body).object(), (QJsonObject{{"refresh_token", "ref-A"}}));
    QCOMPARE(store->session()->accessToken, accessToken);
    QCOMPARE(store->session()->refreshToken, QString(renewed ? "ref-2" : "ref-A"));
    QCOMPARE(store->session()->userID, userID);
    QCOMPARE(store->session()->email, email);
    QCOMPARE(store->message(), message);
    // A failed or refused renewal leaves the timestamp at sign-in time. That keeps the session
    // due, so the next upkeep tries again.
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(renewed ? harness.now() : signedInAt));
    // The keychain is written once, and only on success, so a failed renewal never touches the
    // stored item.
    QCOMPARE(harness.secrets->operations, renewed ? QStringList{"write"} : QStringList{});
    // The stored session's access token always matches the one in memory, whether it was renewed
    // or not.
    QCOMPARE(storedSession(*harness.secrets)->accessToken, accessToken);
    // The profile is read whatever became of the renewal, with the token in use now.
    const auto reads = harness.backend.requests(FakeBackend::profilesRead);
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first().header("Authorization"), "Bearer " + accessToken.toUtf8());
    // The second query item filters by user as "eq." followed by the upper-case UUID without
    // braces. In the "full reply" row that is user b, taken from the renewal.
    QCOMPARE(reads.first().queryItems.value(1).second,
             QStringLiteral("eq.") + userID.toString(QUuid::WithoutBraces).toUpper());
}

void tst_AccountUpkeep::refreshedSessionTheKeychainRefuses()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx"));
    harness.secrets->operations.clear();
    // Makes the write of the renewed session fail with a refusal rather than with an unavailable
    // keychain.
    harness.secrets->writeOutcome = SecretStore::Outcome::Refused;
    harness.advance(2700s);
    harness.backend.reply(FakeBackend::refreshGrant,
                          FakeBackend::session("acc-2", "ref-2", AccountHarness::firstUser, "a@example.mx"));

    QCoro::waitFor(store->maintainSession());

    // The renewal itself succeeded, but a refused write still raises the renewal message.
    QCOMPARE(store->message(), std::optional<QString>("No se pudo renovar la sesión."));
    // The stored refresh token is spent: the item goes, and this run keeps the one that still works.
    QCOMPARE(harness.secrets->operations, (QStringList{"write", "remove"}));
    QVERIFY(!harness.secrets->stored);
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-2"));
    QCOMPARE(store->session()->refreshToken, QStringLiteral("ref-2"));
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(harness.now()));
    QCOMPARE(harness.backend.requests(FakeBackend::profilesRead).last().header("Authorization"),
             QByteArray("Bearer acc-2"));
}

void tst_AccountUpkeep::refreshedSessionWithoutKeychain()
{
    AccountHarness harness;
    harness.secrets->readOutcome = SecretStore::Outcome::Unavailable;
    // Both reads and writes report no keychain, so the sign-in and the renewal run without any
    // storage.
    harness.secrets->writeOutcome = SecretStore::Outcome::Unavailable;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx"));
    harness.advance(2700s);
    harness.backend.reply(FakeBackend::refreshGrant,
                          FakeBackend::session("acc-2", "ref-2", AccountHarness::firstUser, "a@example.mx"));

    QCoro::waitFor(store->maintainSession());

    // Unlike a refused write, a missing keychain raises no message and the renewal is kept in
    // memory.
    QCOMPARE(store->message(), std::nullopt);
    QCOMPARE(store->session()->refreshToken, QStringLiteral("ref-2"));
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(harness.now()));
}

void tst_AccountUpkeep::oneRefreshAtATime()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx"));
    harness.backend.reset();
    harness.advance(2700s);
    FakeReply slow = FakeBackend::session("acc-2", "ref-2", AccountHarness::firstUser, "a@example.mx");
    slow.delayMs = FakeReply::untilReleased;
    // If a second grant ever went out, it would get the already-used error. The single grant count
    // and the empty message below rule that out.
    harness.backend.replySequence(
        FakeBackend::refreshGrant,
        {slow, FakeBackend::error(400, "error_description", "Invalid Refresh Token: Already Used")});

    // The 60 s loop and an activation of the application can overlap: the second starts while the first's
    // renewal is unanswered.
    QCoro::Task<> first = store->maintainSession();
    // Polls until the first upkeep's grant has reached the server, so the second upkeep starts
    // while that grant is held.
    ZZ_TRY_COMPARE(harness.backend.count(FakeBackend::refreshGrant), 1);
    QCoro::Task<> second = store->maintainSession();
    // Releases the held grant only after both upkeeps are running.
    harness.backend.server().release(FakeBackend::refreshGrant.path);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));

    QCOMPARE(harness.backend.count(FakeBackend::refreshGrant), 1);
    QCOMPARE(store->session()->refreshToken, QStringLiteral("ref-2"));
    QCOMPARE(storedSession(*harness.secrets)->refreshToken, QStringLiteral("ref-2"));
    QCOMPARE(store->message(), std::nullopt);
    const auto reads = harness.backend.requests(FakeBackend::profilesRead);
    // Both upkeeps read the profile, and both use the single renewal's token acc-2.
    QCOMPARE(reads.size(), 2);
    QCOMPARE(reads.at(0).header("Authorization"), QByteArray("Bearer acc-2"));
    QCOMPARE(reads.at(1).header("Authorization"), QByteArray("Bearer acc-2"));
}

void tst_AccountUpkeep::lateResultsAreDropped_data()
{
    // duringRefresh chooses whether the store is held on the renewal or on the profile read.
    // anotherUser chooses whether the interruption is a sign-in as user B or a sign-out.
    QTest::addColumn<bool>("duringRefresh");
    QTest::addColumn<bool>("anotherUser");

    QTest::newRow("sign-out during the refresh") << true << false;
    QTest::newRow("another user during the refresh") << true << true;
    QTest::newRow("sign-out during the profile load") << false << false;
    QTest::newRow("another user during the profile load") << false << true;
}

void tst_AccountUpkeep::lateResultsAreDropped()
{
    QFETCH(bool, duringRefresh);
    QFETCH(bool, anotherUser);

    AccountHarness harness;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx"));
    harness.backend.reset();
    harness.secrets->operations.clear();
    // Only the refresh rows move the clock past the threshold. Otherwise no renewal is due and the
    // upkeep goes straight to the profile read.
    if (duringRefresh)
        harness.advance(2700s);

    FakeReply slowRefresh = FakeBackend::session("acc-A2", "ref-A2", AccountHarness::firstUser, "a@example.mx");
    slowRefresh.delayMs = duringRefresh ? FakeReply::untilReleased : 0;
    harness.backend.reply(FakeBackend::refreshGrant, slowRefresh);
    // This row marks the user as onboarded with an avatar. The checks that avatarURL is empty and
    // onboarded is false would fail if it were ever applied.
    FakeReply slowProfile = FakeBackend::profileRow(QStringLiteral("preset:9"), true);
    slowProfile.delayMs = FakeReply::untilReleased;
    // The second user's profile is read while the first one's is still on its way.
    const FakeReply secondProfile = FakeBackend::profileRow(std::nullopt, false);
    // When the upkeep is held on the renewal, it never reaches the first user's profile, so only
    // the second user's read needs a reply.
    if (duringRefresh)
        harness.backend.reply(FakeBackend::profilesRead, secondProfile);
    else
        harness.backend.replySequence(FakeBackend::profilesRead, {slowProfile, secondProfile});

    QCoro::Task<> upkeep = store->maintainSession();
    // Waits until the held request has actually arrived before interrupting the store.
    ZZ_TRY_COMPARE(harness.backend.count(duringRefresh ? FakeBackend::refreshGrant : FakeBackend::profilesRead), 1);
    if (anotherUser) {
        // User B signs in while user A's upkeep is still held.
        harness.backend.reply(FakeBackend::passwordGrant,
                              FakeBackend::session("acc-B", "ref-B", AccountHarness::secondUser, "b@example.mx"));
        QVERIFY(QCoro::waitFor(store->signIn(QStringLiteral("b@example.mx"), QStringLiteral("pw"))));
    } else {
        store->signOut();
    }
    // Only now does the first answer arrive.
    harness.backend.server().release(duringRefresh ? FakeBackend::refreshGrant.path : FakeBackend::profilesRead.path);
    QCoro::waitFor(std::move(upkeep));
    // The dropped answers must change nothing afterwards either: whatever the store goes on with runs, and
    // every request it makes is answered, before the checks.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(settle([&] { return allAnswered(harness); }));

    QCOMPARE(store->avatarURL(), std::nullopt);
    QVERIFY(!store->onboarded());
    if (anotherUser) {
        QCOMPARE(store->session()->accessToken, QStringLiteral("acc-B"));
        QCOMPARE(storedSession(*harness.secrets)->accessToken, QStringLiteral("acc-B"));
        // Only B's sign-in wrote to the keychain. The dropped renewal for A stored nothing.
        QCOMPARE(harness.secrets->operations, QStringList{"write"});
        QVERIFY(store->profileLoaded());
        // Only the second user's profile was asked for after a dropped renewal.
        QCOMPARE(harness.backend.count(FakeBackend::profilesRead), duringRefresh ? 1 : 2);
    } else {
        QVERIFY(!store->session());
        QVERIFY(!harness.secrets->stored);
        // The sign-out's remove is the only keychain operation, so the late result did not write
        // the session back.
        QCOMPARE(harness.secrets->operations, QStringList{"remove"});
        QVERIFY(!store->profileLoaded());
        // With a sign-out during the refresh, no profile is read at all. During the profile load,
        // only the held read exists.
        QCOMPARE(harness.backend.count(FakeBackend::profilesRead), duringRefresh ? 0 : 1);
    }
    QCOMPARE(store->message(), std::nullopt);
}

void tst_AccountUpkeep::profileLoad_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<OptionalText>("avatarURL");
    QTest::addColumn<bool>("onboarded");

    // The values loaded at sign-in. Failed reloads must leave them in place.
    const OptionalText before(QStringLiteral("https://img.example/a.png"));
    QTest::newRow("row") << FakeBackend::profileRow(QStringLiteral("preset:7"), false) << OptionalText("preset:7")
                         << false;
    // With two rows in the reply, only the first is used.
    QTest::newRow("two rows: the first") << FakeReply::json(
        R"([{"avatar_url":"preset:2","onboarded":true},{"avatar_url":"x","onboarded":false}])")
                                         << OptionalText("preset:2") << true;
    // An empty list and null fields count as answers, which clear the avatar and mark the user as
    // not onboarded.
    QTest::newRow("empty list") << FakeReply::json("[]") << OptionalText() << false;
    QTest::newRow("nulls") << FakeBackend::profileRow(std::nullopt, std::nullopt) << OptionalText() << false;
    // These rows are all treated as failures: 204, a row sent under 201, an error status, a field
    // of the wrong type, an object instead of a list, and a dropped connection. Each keeps the
    // earlier values.
    QTest::newRow("204") << FakeReply{204, {}, {}, 0, false} << before << true;
    QTest::newRow("201 with a row") << FakeReply::json(R"([{"avatar_url":"preset:2","onboarded":false}])", 201)
                                    << before << true;
    QTest::newRow("401") << FakeBackend::error(401, "message", "JWT expired") << before << true;
    QTest::newRow("wrong type") << FakeReply::json(R"([{"onboarded":"yes"}])") << before << true;
    QTest::newRow("not a list") << FakeReply::json(R"({"avatar_url":"preset:2"})") << before << true;
    QTest::newRow("dropped connection") << FakeReply::dropped() << before << true;
}

void tst_AccountUpkeep::profileLoad()
{
    QFETCH(FakeReply, reply);
    QFETCH(OptionalText, avatarURL);
    QFETCH(bool, onboarded);

    AccountHarness harness;
    auto store = harness.makeStore();
    // The sign-in's own profile load sets the avatar and onboarded values that the failure rows
    // expect to find unchanged.
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(QStringLiteral("https://img.example/a.png"), true)));
    harness.backend.reset();
    harness.backend.reply(FakeBackend::profilesRead, reply);

    QCoro::waitFor(store->loadProfile());
    QCOMPARE(harness.backend.violations(), QStringList());
    const int reads = harness.backend.count(FakeBackend::profilesRead);
    QVERIFY2(FakeHttpServer::sentOnce(reads, reply.dropConnection), qPrintable(QString::number(reads)));
    QCOMPARE(store->avatarURL(), avatarURL);
    QCOMPARE(store->onboarded(), onboarded);
    QVERIFY(store->profileLoaded());
    // Known from the sign-in's load; a failed reload does not make it unknown again.
    QVERIFY(store->onboardedKnown());
}

void tst_AccountUpkeep::failedFirstProfileLoad()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    // The profile read during sign-in fails with a 500.
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeReply{500, {}, "boom", 0, false}));
    // The load counts as finished even though it failed.
    QVERIFY(store->profileLoaded());
    QVERIFY(!store->onboarded());
    // A failure is no answer: "not onboarded" must not be read from it.
    QVERIFY(!store->onboardedKnown());

    // The next load that succeeds gives the answer.
    harness.backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, false));
    QCoro::waitFor(store->loadProfile());
    QVERIFY(store->onboardedKnown());
    QVERIFY(!store->onboarded());
    QCOMPARE(store->avatarURL(), std::nullopt);
}

void tst_AccountUpkeep::signOutForgetsLocally()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(QStringLiteral("preset:3"), true)));
    const auto signedInAt = store->lastTokenRefresh();
    // Sets a message so the check after sign-out shows that signing out clears it.
    store->setMessage(QStringLiteral("No se pudo renovar la sesión."));
    harness.backend.reset();
    harness.secrets->operations.clear();

    store->signOut();
    // Polls because the keychain remove may complete after signOut returns.
    ZZ_TRY_COMPARE(harness.secrets->operations, QStringList{"remove"});

    QVERIFY(!store->session());
    QVERIFY(!store->property("hasSession").toBool());
    QCOMPARE(store->avatarURL(), std::nullopt);
    QVERIFY(!store->onboarded());
    QVERIFY(!store->onboardedKnown());
    QVERIFY(!store->profileLoaded());
    QCOMPARE(store->message(), std::nullopt);
    QVERIFY(!harness.secrets->stored);
    // Signing out sends nothing to the backend. It only forgets the session locally.
    QVERIFY(harness.backend.requests().isEmpty());
    // The last renewal time is not reset by signing out.
    QCOMPARE(store->lastTokenRefresh(), signedInAt);
}

void tst_AccountUpkeep::restoreAtStart()
{
    AccountHarness harness;
    harness.secrets->stored = storedText(restoredA);
    harness.backend.reply(FakeBackend::refreshGrant,
                          FakeBackend::session("acc-A2", "ref-A2", AccountHarness::firstUser, "a@example.mx"));
    harness.backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(QStringLiteral("preset:5"), true));

    // The keychain read answers without delay here, so the constructor has the session before it
    // returns.
    auto store = harness.makeStore();
    // Set before the constructor returned; nothing renewed or loaded yet.
    QVERIFY(store->session());
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-A"));
    QCOMPARE(store->session()->email, QStringLiteral("a@example.mx"));
    QVERIFY(!store->profileLoaded());
    // A restored session has no renewal time, so it is due at once.
    QVERIFY(!store->lastTokenRefresh());
    QCOMPARE(harness.secrets->operations, QStringList{"read"});

    // Polls while the upkeep the store starts by itself runs: first a renewal with the stored
    // ref-A, then the profile read with the new token.
    ZZ_TRY_VERIFY(store->profileLoaded());
    QCOMPARE(harness.backend.violations(), QStringList());
    QCOMPARE(QJsonDocument::fromJson(harness.backend.requests(FakeBackend::refreshGrant).first().body).object(),
             (QJsonObject{{"refresh_token", "ref-A"}}));
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-A2"));
    QCOMPARE(storedSession(*harness.secrets)->refreshToken, QStringLiteral("ref-A2"));
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(harness.now()));
    QCOMPARE(harness.backend.requests(FakeBackend::profilesRead).first().header("Authorization"),
             QByteArray("Bearer acc-A2"));
    QCOMPARE(store->avatarURL(), std::optional<QString>("preset:5"));
    QVERIFY(store->onboarded());
}

void tst_AccountUpkeep::restoreWhoseRefreshIsRefused()
{
    AccountHarness harness;
    harness.secrets->stored = storedText(restoredA);
    // The stored refresh token is refused with a 401, which the store handles silently.
    harness.backend.reply(FakeBackend::refreshGrant, FakeBackend::error(401, "message", "Invalid Refresh Token"));

    auto store = harness.makeStore();
    ZZ_TRY_VERIFY(store->profileLoaded());
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-A"));
    QCOMPARE(store->message(), std::nullopt);
    // No successful renewal has happened, so the timestamp stays empty and the session stays due.
    QVERIFY(!store->lastTokenRefresh());
    QCOMPARE(harness.backend.requests(FakeBackend::profilesRead).first().header("Authorization"),
             QByteArray("Bearer acc-A"));

    // Until a renewal succeeds every upkeep tries again.
    QCoro::waitFor(store->maintainSession());
    // The automatic upkeep made one grant and this call made another, giving two in total.
    QCOMPARE(harness.backend.count(FakeBackend::refreshGrant), 2);
}

void tst_AccountUpkeep::signOutWhileRestoring()
{
    AccountHarness harness;
    harness.secrets->stored = storedText(restoredA);
    FakeReply slow = FakeBackend::session("acc-A2", "ref-A2", AccountHarness::firstUser, "a@example.mx");
    slow.delayMs = FakeReply::untilReleased;
    harness.backend.reply(FakeBackend::refreshGrant, slow);

    // Counts the responses the manager finishes, so the test knows when the late renewal's answer
    // has been handled.
    QSignalSpy answered(&harness.http.manager(), &QNetworkAccessManager::finished);
    auto store = harness.makeStore();
    ZZ_TRY_COMPARE(harness.backend.count(FakeBackend::refreshGrant), 1);
    store->signOut();
    // The renewal's late answer must not bring the session back: it goes out only now. The store takes it in
    // as it arrives, in the same turn of the loop.
    harness.backend.server().release(FakeBackend::refreshGrant.path);
    QVERIFY(settle([&] { return answered.count() == 1; }));
    // Runs anything the store posted while handling the late answer before the checks.
    QCoreApplication::sendPostedEvents();

    QVERIFY(!store->session());
    QVERIFY(!store->profileLoaded());
    QVERIFY(!store->lastTokenRefresh());
    QCOMPARE(harness.backend.count(FakeBackend::profilesRead), 0);
    // A read at start and a remove on sign-out. No write follows from the late renewal.
    QCOMPARE(harness.secrets->operations, (QStringList{"read", "remove"}));
    QVERIFY(!harness.secrets->stored);
}

void tst_AccountUpkeep::keychainSwitch_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("restores");

    // Only the exact value "1" turns the keychain off. "true", "0", an empty value, and "1"
    // followed by a space all still restore.
    QTest::newRow("1") << QByteArray("1") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("0") << QByteArray("0") << true;
    QTest::newRow("empty") << QByteArray("") << true;
    QTest::newRow("1 with a space") << QByteArray("1 ") << true;
}

void tst_AccountUpkeep::keychainSwitch()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, restores);

    AccountHarness harness;
    harness.secrets->stored = storedText(restoredA);
    // The variable is read while the store is constructed and removed right after, so it cannot
    // affect the other rows or tests.
    qputenv("FENN_DISABLE_KEYCHAIN", value);
    auto store = harness.makeStore();
    qunsetenv("FENN_DISABLE_KEYCHAIN");

    QCOMPARE(store->session().has_value(), restores);
    // With the switch on, the keychain is not even read.
    QCOMPARE(harness.secrets->operations, restores ? QStringList{"read"} : QStringList{});
    if (restores)
        return;
    // Nothing may reach the backend or the item.
    QVERIFY(!requestsSent(harness));
    // The stored item is left exactly as it was seeded.
    QCOMPARE(harness.secrets->stored, std::optional<QString>(storedText(restoredA)));

    // Signing in still stores the new session.
    QVERIFY(harness.signIn(*store, AccountHarness::secondUser, "acc-B", "ref-B", "b@example.mx"));
    QCOMPARE(storedSession(*harness.secrets)->accessToken, QStringLiteral("acc-B"));
}

void tst_AccountUpkeep::nothingRestored_data()
{
    QTest::addColumn<SecretStore::Outcome>("outcome");
    QTest::addColumn<QString>("stored");

    const QString valid = storedText(restoredA);
    // An empty stored text means no item is seeded. The read then succeeds and finds nothing,
    // which is how a missing item is modelled.
    QTest::newRow("no item") << SecretStore::Outcome::NotFound << QString();
    QTest::newRow("keychain refused") << SecretStore::Outcome::Refused << valid;
    QTest::newRow("no keychain") << SecretStore::Outcome::Unavailable << valid;
    // The next three rows are items that read fine but must be rejected: one without an email key,
    // one whose userID is not a UUID, and one that is not JSON at all.
    QTest::newRow("no email key")
        << SecretStore::Outcome::Done
        << QStringLiteral(R"({"accessToken":"a","refreshToken":"r","userID":"0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B"})");
    QTest::newRow("userID not a UUID") << SecretStore::Outcome::Done
                                       << QStringLiteral(
                                              R"({"accessToken":"a","refreshToken":"r","userID":"ana","email":"e"})");
    QTest::newRow("not JSON") << SecretStore::Outcome::Done << QStringLiteral("acc-A");
}

void tst_AccountUpkeep::nothingRestored()
{
    QFETCH(SecretStore::Outcome, outcome);
    QFETCH(QString, stored);

    AccountHarness harness;
    if (!stored.isEmpty())
        harness.secrets->stored = stored;
    // A missing item is scripted as a successful read with nothing stored. The other outcomes are
    // passed to the scripted store as they are.
    harness.secrets->readOutcome = outcome == SecretStore::Outcome::NotFound ? SecretStore::Outcome::Done : outcome;
    auto store = harness.makeStore();

    // Nothing may be restored or asked for.
    QVERIFY(!requestsSent(harness));
    QVERIFY(!store->session());
    QCOMPARE(store->message(), std::nullopt);
    QVERIFY(!store->profileLoaded());
    // The item stays as it was for the next start.
    QCOMPARE(harness.secrets->operations, QStringList{"read"});
    QCOMPARE(harness.secrets->stored.value_or(QString()), stored);
}

void tst_AccountUpkeep::restoreLetsTheThreadRun()
{
    AccountHarness harness;
    harness.secrets->stored = storedText(restoredA);
    // Delays the keychain's answer by 80 ms, so the restore finishes only after the constructor
    // has returned.
    harness.secrets->readDelayMs = 80;
    harness.backend.reply(FakeBackend::refreshGrant,
                          FakeBackend::session("acc-A2", "ref-A2", AccountHarness::firstUser, "a@example.mx"));

    auto store = harness.makeStore();
    QVERIFY(store->restoring());
    QVERIFY(!store->session());

    // The GUI thread goes on with its events while the keychain answers.
    int ticksWhileRestoring = 0;
    QTimer ticker;
    // A 5 ms timer that counts only the ticks that fire while the store is still restoring.
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileRestoring += store->restoring() ? 1 : 0; });
    ticker.start();
    bool sessionWhenDone = false;
    // Records whether the session was already in place at the very moment restoring ends.
    connect(store.get(), &AccountStore::restoringChanged, this,
            [&] { sessionWhenDone = store->session().has_value(); });
    QSignalSpy restoring(store.get(), &AccountStore::restoringChanged);
    // Waits up to 5 s for restoring to end.
    QVERIFY(restoring.wait(5000));
    // About 16 ticks fit into 80 ms. Requiring at least 3 shows the event loop kept running during
    // the read.
    QVERIFY2(ticksWhileRestoring >= 3, qPrintable(QString::number(ticksWhileRestoring)));

    // restoringChanged fires exactly once.
    QCOMPARE(restoring.count(), 1);
    QVERIFY(!store->restoring());
    // Never over without the session: the shell would show the sign-in screen for a moment.
    QVERIFY(sessionWhenDone);
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-A"));
    // The restored session's upkeep follows.
    ZZ_TRY_VERIFY(store->profileLoaded());
    // The same automatic upkeep as at start-up: one renewal, which swaps acc-A for acc-A2.
    QCOMPARE(harness.backend.count(FakeBackend::refreshGrant), 1);
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-A2"));
}

void tst_AccountUpkeep::keychainSlowerThanTheBound()
{
    AccountHarness harness;
    harness.secrets->stored = storedText(restoredA);
    // Answered only once the event loop runs again, after the bound below has passed on the test's clock.
    harness.secrets->readDelayMs = 50;

    auto store = harness.makeStore();
    QVERIFY(store->restoring());
    QSignalSpy restoring(store.get(), &AccountStore::restoringChanged);
    // The bound passes before the keychain answers: restoring until its very end, then over, signed out.
    harness.alarms->advance(AccountStore::restoreWait - 1ms);
    QVERIFY(store->restoring());
    // The final millisecond ends the restore, signed out, before the keychain has answered.
    harness.alarms->advance(1ms);
    QCOMPARE(restoring.count(), 1);
    QVERIFY(!store->restoring());
    QVERIFY(!store->session());
    QCOMPARE(harness.secrets->readsAnswered, 0);

    // The late answer is dropped unseen, and the item stays for the next start.
    ZZ_TRY_COMPARE_WITH_TIMEOUT(harness.secrets->readsAnswered, 1, 5000);
    QVERIFY(!store->session());
    // The late answer triggers no second restoringChanged.
    QCOMPARE(restoring.count(), 1);
    QVERIFY(harness.backend.requests().isEmpty());
    QCOMPARE(harness.secrets->operations, QStringList{"read"});
    // The item is only read, never changed, so the next start can still restore it.
    QCOMPARE(harness.secrets->stored, std::optional<QString>(storedText(restoredA)));
}

ZZ_TEST_MAIN(tst_AccountUpkeep)
#include "tst_AccountUpkeep.moc"
