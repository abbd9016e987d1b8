/*
 * Tests AccountStore's sign-in and sign-up against the fake backend and a scripted secret store,
 * using AccountHarness for the store, its clock and shared fixtures. A successful call is expected
 * to save the session in one write, read the profile with the new token and send its change
 * notifications in a fixed order; ChangeLog records that order. A failed call must leave the
 * earlier session, its saved copy, the refresh time and the profile as they were, and set a mapped
 * message. Further tests cover a refusing or absent keychain, one session replacing another, and
 * the properties the views read.
 */
#include "account/AccountStore.h"

#include "AccountHarness.h"
#include "TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

namespace {

// The names of the store's change notifications, in the order they were sent.
class ChangeLog : public QObject
{
public:
    // note returns, for each signal, a slot that appends that signal's name. Because the log
    // object is the connection context, the connections end when the log is destroyed.
    explicit ChangeLog(AccountStore &store)
    {
        auto note = [this](const char *name) { return [this, name] { names.append(QLatin1String(name)); }; };
        connect(&store, &AccountStore::sessionChanged, this, note("session"));
        connect(&store, &AccountStore::avatarURLChanged, this, note("avatarURL"));
        connect(&store, &AccountStore::onboardedChanged, this, note("onboarded"));
        connect(&store, &AccountStore::profileLoadedChanged, this, note("profileLoaded"));
        connect(&store, &AccountStore::loadingChanged, this, note("loading"));
        connect(&store, &AccountStore::messageChanged, this, note("message"));
    }

    QStringList names;
};

// Gives nullopt both when nothing is stored and when the stored text does not decode as a session.
std::optional<FennSession> storedSession(const ScriptedSecretStore &secrets)
{
    return secrets.stored ? FennSession::fromJsonText(secrets.stored->toUtf8()) : std::nullopt;
}

} // namespace

class tst_AccountSignIn : public QObject
{
    Q_OBJECT

private slots:
    void success_data();
    void success();
    void replyWithoutEmailKeepsTypedText();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void keychainRefusesTheSession();
    void noKeychainKeepsTheSessionInMemory();
    void laterSignInReplacesTheSession();
    void propertiesForViews();
};

void tst_AccountSignIn::success_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::newRow("sign-in") << false;
    QTest::newRow("sign-up") << true;
}

// Sign-in and sign-up take the same path after their request, so one body checks both.
void tst_AccountSignIn::success()
{
    QFETCH(bool, signUp);

    AccountHarness harness;
    auto store = harness.makeStore();
    // Clearing the log means the check at the end sees only the operations made by this sign-in.
    harness.secrets->operations.clear();
    // A leftover message is set first, so the call must clear it; this shows up as the "message"
    // entry in the change log.
    store->setMessage(QStringLiteral("Correo o contraseña incorrectos."));
    ChangeLog changes(*store);

    const FakeBackendCall &call = signUp ? FakeBackend::signUp : FakeBackend::passwordGrant;
    harness.backend.reply(call, FakeBackend::session("acc-1", "ref-1", AccountHarness::firstUser, "ana@example.mx"));
    harness.backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(QStringLiteral("preset:4"), true));

    // The email carries spaces and a newline that must be trimmed before sending, while the
    // password must go out exactly as typed.
    const QString email = QStringLiteral("  ana@example.mx\n");
    const QString password = QStringLiteral(" clave con espacios ");
    const bool signedIn = QCoro::waitFor(signUp ? store->signUp(email, password) : store->signIn(email, password));

    QVERIFY(signedIn);
    QCOMPARE(harness.backend.violations(), QStringList());
    QCOMPARE(harness.backend.count(call), 1);
    QCOMPARE(harness.backend.count(signUp ? FakeBackend::passwordGrant : FakeBackend::signUp), 0);
    const QJsonObject sent = QJsonDocument::fromJson(harness.backend.requests(call).first().body).object();
    QCOMPARE(sent, (QJsonObject{{"email", "ana@example.mx"}, {"password", " clave con espacios "}}));

    QVERIFY(store->session());
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-1"));
    QCOMPARE(store->session()->refreshToken, QStringLiteral("ref-1"));
    QCOMPARE(store->session()->userID, AccountHarness::firstUser);
    QCOMPARE(store->session()->email, QStringLiteral("ana@example.mx"));
    // lastTokenRefresh is stamped with the harness clock at the moment of sign-in.
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(harness.now()));

    // Replaced in one write, holding exactly the session.
    QCOMPARE(harness.secrets->operations, QStringList{"write"});
    const auto stored = storedSession(*harness.secrets);
    QVERIFY(stored);
    QCOMPARE(stored->accessToken, QStringLiteral("acc-1"));
    QCOMPARE(stored->refreshToken, QStringLiteral("ref-1"));
    QCOMPARE(stored->userID, AccountHarness::firstUser);

    // The profile was read for this user with the new token before the call returned.
    const auto reads = harness.backend.requests(FakeBackend::profilesRead);
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first().header("Authorization"), QByteArray("Bearer acc-1"));
    // The second query item is the id filter, built from firstUser's UUID in upper-case.
    QCOMPARE(reads.first().queryItems.value(1).second, QStringLiteral("eq.0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B"));
    QVERIFY(store->profileLoaded());
    QCOMPARE(store->avatarURL(), std::optional<QString>("preset:4"));
    QVERIFY(store->onboarded());
    QVERIFY(!store->loading());
    QCOMPARE(store->message(), std::nullopt);

    // Each notification fires exactly once, in this order: loading turns on, the message clears,
    // the session is set, the profile fields follow, and loading turns off.
    QCOMPARE(changes.names,
             (QStringList{"loading", "message", "session", "avatarURL", "onboarded", "profileLoaded", "loading"}));
}

// When the reply has no email, the session keeps the email as typed, spaces included, while the
// request carried the trimmed text.
void tst_AccountSignIn::replyWithoutEmailKeepsTypedText()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    const QByteArray body
        = FakeBackend::authBody(QStringLiteral("a"), QStringLiteral("r"), AccountHarness::firstUser, std::nullopt);
    harness.backend.reply(FakeBackend::passwordGrant, FakeReply::json(body));

    QVERIFY(QCoro::waitFor(store->signIn(QStringLiteral(" luis@example.mx "), QStringLiteral("x"))));
    QCOMPARE(store->session()->email, QStringLiteral(" luis@example.mx "));
    const QJsonObject sent
        = QJsonDocument::fromJson(harness.backend.requests(FakeBackend::passwordGrant).first().body).object();
    QCOMPARE(sent.value("email").toString(), QStringLiteral("luis@example.mx"));
}

// Error bodies go through friendlyMessage even with a 300 status. A 2xx reply that lacks a token
// or the user means confirmation is pending. A malformed 2xx reply, a dropped connection and a
// time-out all give the offline text.
void tst_AccountSignIn::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message");

    const QString wrong = QStringLiteral("Correo o contraseña incorrectos.");
    const QString confirm = QStringLiteral("Confirma tu correo antes de iniciar sesión.");
    const QString offline = QStringLiteral("Sin acceso a internet. Inténtalo de nuevo.");
    const QString generic = QStringLiteral("No se pudo completar el inicio de sesión.");
    const QUuid user = AccountHarness::secondUser;

    QTest::newRow("400 message") << FakeBackend::error(400, "message", "Invalid login credentials") << wrong;
    QTest::newRow("400 description in capitals")
        << FakeBackend::error(400, "error_description", "INVALID LOGIN credentials") << wrong;
    QTest::newRow("not confirmed") << FakeBackend::error(400, "error_description", "Email not confirmed") << confirm;
    QTest::newRow("already registered") << FakeBackend::error(422, "message", "User already registered")
                                        << QStringLiteral("Este correo ya tiene una cuenta.");
    // The text sits under "msg", which is not read, so the generic message is used although the
    // text would match.
    QTest::newRow("text under another member") << FakeBackend::error(422, "msg", "invalid login") << generic;
    QTest::newRow("password rule") << FakeBackend::error(422, "error_description", "Password should be 6 characters")
                                   << QStringLiteral("La contraseña no cumple los requisitos.");
    QTest::newRow("500 not JSON") << FakeReply{500, {}, "<html>oops</html>", 0, false} << generic;
    QTest::newRow("302 without location") << FakeReply{302, {}, {}, 0, false} << generic;
    QTest::newRow("300 with a JSON error") << FakeBackend::error(300, "message", "invalid login") << wrong;
    QTest::newRow("tokens, user null") << FakeReply::json(R"({"access_token":"a","refresh_token":"r","user":null})")
                                       << confirm;
    QTest::newRow("user, no tokens") << FakeReply::json(FakeBackend::authBody(std::nullopt, std::nullopt, user, "e"))
                                     << confirm;
    QTest::newRow("access token only") << FakeReply::json(FakeBackend::authBody("a", std::nullopt, user, "e"))
                                       << confirm;
    QTest::newRow("201 without tokens") << FakeReply::json(FakeBackend::authBody(std::nullopt, std::nullopt, user, "e"),
                                                           201)
                                        << confirm;
    // A user without a valid id is treated like a transport failure, not as awaiting confirmation.
    QTest::newRow("user without id") << FakeReply::json(
        R"({"access_token":"a","refresh_token":"r","user":{"email":"e"}})")
                                     << offline;
    QTest::newRow("malformed user id") << FakeReply::json(
        R"({"access_token":"a","refresh_token":"r","user":{"id":"42"}})")
                                       << offline;
    QTest::newRow("2xx not JSON") << FakeReply{200, {}, "ok", 0, false} << offline;
    QTest::newRow("dropped connection") << FakeReply::dropped() << offline;
    FakeReply slow = FakeBackend::session("a", "r", user, "e");
    slow.delayMs = 2000;
    QTest::newRow("time-out") << slow << offline;
}

// A failed attempt must not touch the earlier session, its saved copy, the refresh time or the
// profile. It must also send no profile read and make no secret-store operation.
void tst_AccountSignIn::failureLeavesEverythingAsItWas()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);

    AccountHarness harness;
    // Only the row that waits out the time-out pays for it; the fake answers the others within milliseconds.
    if (reply.delayMs > 0)
        harness.timeout = std::chrono::milliseconds(150);
    auto store = harness.makeStore();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(QStringLiteral("preset:1"), true)));
    const QDateTime signedInAt = harness.now();
    // Moving the clock 30 seconds means any change to lastTokenRefresh by the failed call would
    // show as a different time.
    harness.advance(std::chrono::seconds(30));
    // Resetting the backend makes the counts and violations below cover only the failing attempt.
    harness.backend.reset();
    harness.secrets->operations.clear();

    harness.backend.reply(FakeBackend::passwordGrant, reply);
    const bool signedIn = QCoro::waitFor(store->signIn(QStringLiteral("b@example.mx"), QStringLiteral("pw")));

    QVERIFY(!signedIn);
    QCOMPARE(store->message(), std::optional<QString>(message));
    QVERIFY(!store->loading());
    QCOMPARE(harness.backend.violations(), QStringList());
    QCOMPARE(harness.backend.count(FakeBackend::profilesRead), 0);
    QVERIFY(harness.secrets->operations.isEmpty());
    QCOMPARE(storedSession(*harness.secrets)->accessToken, QStringLiteral("acc-A"));
    QCOMPARE(store->session()->accessToken, QStringLiteral("acc-A"));
    QCOMPARE(store->session()->userID, AccountHarness::firstUser);
    QCOMPARE(store->lastTokenRefresh(), std::optional<QDateTime>(signedInAt));
    QCOMPARE(store->avatarURL(), std::optional<QString>("preset:1"));
    QVERIFY(store->onboarded());
    QVERIFY(store->profileLoaded());
}

// The Refused read makes the store start signed out without removing the old item. The Refused
// write then makes an otherwise successful sign-in fail with the offline message.
void tst_AccountSignIn::keychainRefusesTheSession()
{
    AccountHarness harness;
    const FennSession earlier{"old-a", "old-r", AccountHarness::secondUser, "old@example.mx"};
    harness.secrets->stored = QString::fromUtf8(earlier.toJsonText());
    harness.secrets->readOutcome = SecretStore::Outcome::Refused; // start signed out, item untouched
    auto store = harness.makeStore();
    QVERIFY(!store->session());
    harness.secrets->operations.clear();
    harness.secrets->writeOutcome = SecretStore::Outcome::Refused;
    harness.backend.reply(FakeBackend::passwordGrant, FakeBackend::session("a", "r", AccountHarness::firstUser, "e"));

    QVERIFY(!QCoro::waitFor(store->signIn(QStringLiteral("e"), QStringLiteral("p"))));
    QCOMPARE(store->message(), std::optional<QString>("Sin acceso a internet. Inténtalo de nuevo."));
    QVERIFY(!store->session());
    QVERIFY(!store->loading());
    QVERIFY(!store->profileLoaded());
    QCOMPARE(harness.backend.count(FakeBackend::profilesRead), 0);
    // A failed save leaves nothing stored.
    QCOMPARE(harness.secrets->operations, (QStringList{"write", "remove"}));
    QVERIFY(!harness.secrets->stored);
}

// An Unavailable keychain does not fail the sign-in: the session lives in memory only. The
// attempted write is recorded, but nothing is kept.
void tst_AccountSignIn::noKeychainKeepsTheSessionInMemory()
{
    AccountHarness harness;
    harness.secrets->readOutcome = SecretStore::Outcome::Unavailable;
    harness.secrets->writeOutcome = SecretStore::Outcome::Unavailable;
    auto store = harness.makeStore();
    harness.backend.reply(FakeBackend::passwordGrant, FakeBackend::session("a", "r", AccountHarness::firstUser, "e"));

    QVERIFY(QCoro::waitFor(store->signIn(QStringLiteral("e"), QStringLiteral("p"))));
    QCOMPARE(store->message(), std::nullopt);
    QCOMPARE(store->session()->accessToken, QStringLiteral("a"));
    QVERIFY(store->profileLoaded());
    QCOMPARE(harness.secrets->written.size(), 1);
    QVERIFY(!harness.secrets->stored);
}

// The second sign-in overwrites the saved session with a single write, with no remove in between.
// Its profile row, holding nulls, replaces the first user's values, so onboarded reads as false.
void tst_AccountSignIn::laterSignInReplacesTheSession()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    harness.secrets->operations.clear();
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(QStringLiteral("preset:2"), true)));
    QVERIFY(harness.signIn(*store, AccountHarness::secondUser, "acc-B", "ref-B", "b@example.mx",
                           FakeBackend::profileRow(std::nullopt, std::nullopt)));

    QCOMPARE(store->session()->userID, AccountHarness::secondUser);
    QCOMPARE(storedSession(*harness.secrets)->userID, AccountHarness::secondUser);
    QCOMPARE(harness.secrets->operations, (QStringList{"write", "write"}));
    QCOMPARE(store->avatarURL(), std::nullopt);
    QVERIFY(!store->onboarded());
    QCOMPARE(harness.backend.requests(FakeBackend::profilesRead).last().header("Authorization"),
             QByteArray("Bearer acc-B"));
}

// Each optional value is shown to views as a plain property with a has-flag beside it. The session
// is a gadget that exposes email and userID but not accessToken.
void tst_AccountSignIn::propertiesForViews()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    QVERIFY(!store->property("hasSession").toBool());
    // While signed out, the session property holds a default FennSession whose userID is null.
    QVERIFY(store->property("session").value<FennSession>().userID.isNull());
    QVERIFY(!store->property("hasAvatarURL").toBool());
    QCOMPARE(store->property("avatarURL").toString(), QString());
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(QStringLiteral("preset:2"), true)));

    QVERIFY(store->property("hasSession").toBool());
    const QVariant session = store->property("session");
    QCOMPARE(session.metaType(), QMetaType::fromType<FennSession>());
    const QMetaObject &gadget = FennSession::staticMetaObject;
    QCOMPARE(gadget.property(gadget.indexOfProperty("email")).readOnGadget(session.constData()).toString(),
             QStringLiteral("a@example.mx"));
    QCOMPARE(gadget.property(gadget.indexOfProperty("userID")).readOnGadget(session.constData()).toString(),
             QStringLiteral("0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B"));
    QCOMPARE(gadget.indexOfProperty("accessToken"), -1);
    QCOMPARE(store->property("avatarURL").toString(), QStringLiteral("preset:2"));
    QVERIFY(store->property("hasAvatarURL").toBool());

    // The sign-in screen clears the message by resetting it.
    store->setMessage(QStringLiteral("Correo o contraseña incorrectos."));
    QCOMPARE(store->property("message").toString(), QStringLiteral("Correo o contraseña incorrectos."));
    QSignalSpy cleared(store.get(), &AccountStore::messageChanged);
    QVERIFY(store->property("hasMessage").toBool());
    const QMetaObject *meta = store->metaObject();
    // QMetaProperty::reset returns true only when the property has a reset function. Here it also
    // clears the message and sends a single messageChanged.
    QVERIFY(meta->property(meta->indexOfProperty("message")).reset(store.get()));
    QCOMPARE(store->message(), std::nullopt);
    QCOMPARE(store->property("message").toString(), QString());
    QVERIFY(!store->property("hasMessage").toBool());
    QCOMPARE(cleared.size(), 1);
}

ZZ_TEST_MAIN(tst_AccountSignIn)
#include "tst_AccountSignIn.moc"
