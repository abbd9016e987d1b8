#include "account/AccountStore.h"
#include "platform/Http.h"
#include "platform/SecretStore.h"

#include "FakeBackend.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QCoro/QCoroTask>

namespace {

const QUuid user(QStringLiteral("{0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b}"));

// What another program finds under the item's names; none when nothing is stored.
std::optional<QByteArray> lookUp()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {"lookup", "server", AccountStore::keychainService, "user", AccountStore::keychainAccount});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

int itemsStored()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {"search", "--all", "server", AccountStore::keychainService});
    tool.waitForFinished(10000);
    int count = 0;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n'))
        count += line.startsWith("[/") ? 1 : 0;
    return count;
}

} // namespace

// The store on the desktop keychain of the test session bus, under the item's real names. The only
// test program that touches that item.
class tst_AccountKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionAcrossRuns();

private:
    // A store on the desktop keychain's item, as the application makes it.
    std::unique_ptr<AccountStore> makeStore()
    {
        return std::make_unique<AccountStore>(BackendClient(m_http, m_backend.origin(), FakeBackend::key),
                                              std::make_shared<SecretStore>(AccountStore::keychainService,
                                                                            AccountStore::keychainAccount));
    }

    FakeBackend m_backend;
    Http m_http;
};

void tst_AccountKeychain::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the session bus and keyring that scripts/test provides");
    QVERIFY2(SecretStore::secretServiceReachable(), "no Secret Service on the session bus");
    SecretStore item(AccountStore::keychainService, AccountStore::keychainAccount);
    QCOMPARE(QCoro::waitFor(item.remove()), SecretStore::Outcome::Done);
}

void tst_AccountKeychain::sessionAcrossRuns()
{
    // First run: nothing stored, then a sign-in.
    auto first = makeStore();
    ZZ_TRY_VERIFY(!first->restoring());
    QVERIFY(!first->session());
    m_backend.reply(FakeBackend::passwordGrant, FakeBackend::session("acc-1", "ref-1", user, "ana@example.mx"));
    QVERIFY(QCoro::waitFor(first->signIn(QStringLiteral("ana@example.mx"), QStringLiteral("pw"))));
    const auto stored = lookUp();
    QVERIFY(stored);
    QCOMPARE(QJsonDocument::fromJson(*stored).object(),
             (QJsonObject{{"accessToken", "acc-1"},
                          {"refreshToken", "ref-1"},
                          {"userID", "0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B"},
                          {"email", "ana@example.mx"}}));
    first.reset();

    // With the switch set to "1" the next start neither reads nor touches it.
    qputenv("FENN_DISABLE_KEYCHAIN", "1");
    auto ignoring = makeStore();
    qunsetenv("FENN_DISABLE_KEYCHAIN");
    QVERIFY(!ignoring->restoring());
    QVERIFY(!ignoring->session());
    // The item must stay untouched. The keychain library runs one job at a time, in the order they were
    // started: once a read started after whatever the store set going has its answer, a stray write or
    // removal of the store's has ended.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    SecretStore item(AccountStore::keychainService, AccountStore::keychainAccount);
    QCOMPARE(QCoro::waitFor(item.read()).outcome, SecretStore::Outcome::Done);
    QCOMPARE(lookUp(), stored);
    ignoring.reset();

    // Second run: restored from the keychain's answer, then renewed and written back in place.
    m_backend.reply(FakeBackend::refreshGrant, FakeBackend::session("acc-2", "ref-2", user, "ana@example.mx"));
    auto second = makeStore();
    QVERIFY(second->restoring());
    QList<std::optional<FennSession>> sessions; // as each change left it
    connect(second.get(), &AccountStore::sessionChanged, this, [&] { sessions.append(second->session()); });
    ZZ_TRY_VERIFY(!second->restoring());
    QVERIFY(second->session());
    QCOMPARE(sessions.value(0).value_or(FennSession()).refreshToken, QStringLiteral("ref-1"));
    QCOMPARE(sessions.value(0).value_or(FennSession()).userID, user);
    ZZ_TRY_VERIFY(second->profileLoaded());
    QCOMPARE(second->session()->refreshToken, QStringLiteral("ref-2"));
    ZZ_TRY_COMPARE(QJsonDocument::fromJson(lookUp().value_or(QByteArray())).object().value("refreshToken").toString(),
                 QStringLiteral("ref-2"));
    QCOMPARE(itemsStored(), 1);
    QCOMPARE(m_backend.violations(), QStringList());

    // Signing out removes it: the third run starts signed out.
    second->signOut();
    ZZ_TRY_VERIFY(!lookUp());
    second.reset();
    const auto third = makeStore();
    ZZ_TRY_VERIFY(!third->restoring());
    QVERIFY(!third->session());
}

ZZ_TEST_MAIN(tst_AccountKeychain)
#include "tst_AccountKeychain.moc"
