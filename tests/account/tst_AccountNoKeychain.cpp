/*
 * Tests AccountStore and SecretStore on a desktop where the session bus address names a socket
 * path at which this test creates nothing, so no Secret Service can answer. initTestCase has to
 * run first, because it sets the bus address before any bus connection is opened.
 * everyOperationIsUnavailable checks that every secret-store call reports Unavailable, and does so
 * quickly. sessionLivesInMemory then runs a sign-in, a refresh and a sign-out against the fake
 * backend, using a clock the test moves by hand.
 */
#include "account/AccountStore.h"
#include "platform/Http.h"
#include "platform/SecretStore.h"

#include "FakeBackend.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QElapsedTimer>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

// A desktop without any Secret Service: the session bus address leads nowhere.
class tst_AccountNoKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperationIsUnavailable();
    void sessionLivesInMemory();

private:
    FakeBackend m_backend;
    Http m_http;
};

void tst_AccountNoKeychain::initTestCase()
{
    // Before anything in this process opens the bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=") + IsolatedEnvironment::current().runtimeDir() + "/no-bus"));
}

void tst_AccountNoKeychain::everyOperationIsUnavailable()
{
    QVERIFY(!SecretStore::secretServiceReachable());
    SecretStore store(AccountStore::keychainService, AccountStore::keychainAccount);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QCoro::waitFor(store.read()).outcome, SecretStore::Outcome::Unavailable);
    QCOMPARE(QCoro::waitFor(store.write(QStringLiteral("{}"))), SecretStore::Outcome::Unavailable);
    QCOMPARE(QCoro::waitFor(store.remove()), SecretStore::Outcome::Unavailable);
    // The 2000 ms bound covers all three calls together. It checks that a missing bus gives
    // Unavailable at once rather than after a long wait.
    QVERIFY(clock.elapsed() < 2000);
}

void tst_AccountNoKeychain::sessionLivesInMemory()
{
    const QUuid user = QUuid::createUuid();
    // The clock value is held behind a shared pointer, so the lambda captured by the store sees
    // the later 2700-second jump.
    auto now = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc());
    AccountStore store(BackendClient(m_http, m_backend.origin(), FakeBackend::key),
                       std::make_shared<SecretStore>(AccountStore::keychainService, AccountStore::keychainAccount),
                       [now] { return *now; });
    // Without a keychain the restore ends signed out, well within its bound.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!store.restoring(), int(AccountStore::restoreWait.count()) - 1000);
    QVERIFY(!store.session());

    m_backend.reply(FakeBackend::passwordGrant, FakeBackend::session("acc-1", "ref-1", user, "e@example.mx"));
    QVERIFY(QCoro::waitFor(store.signIn(QStringLiteral("e@example.mx"), QStringLiteral("pw"))));
    QCOMPARE(store.message(), std::nullopt);
    QCOMPARE(store.session()->refreshToken, QStringLiteral("ref-1"));

    *now = now->addSecs(2700);
    m_backend.reply(FakeBackend::refreshGrant, FakeBackend::session("acc-2", "ref-2", user, "e@example.mx"));
    QCoro::waitFor(store.maintainSession());
    QCOMPARE(m_backend.count(FakeBackend::refreshGrant), 1);
    QCOMPARE(store.message(), std::nullopt);
    QCOMPARE(store.session()->refreshToken, QStringLiteral("ref-2"));
    // The refresh time equals the moved clock value, which shows the store takes its time from the
    // injected clock.
    QCOMPARE(store.lastTokenRefresh(), std::optional<QDateTime>(*now));

    store.signOut();
    QVERIFY(!store.session());
    QCOMPARE(m_backend.violations(), QStringList());
}

ZZ_TEST_MAIN(tst_AccountNoKeychain)
#include "tst_AccountNoKeychain.moc"
