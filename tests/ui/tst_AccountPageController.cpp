/*
 * Checks the title and subtitle that AccountPageController derives from an optional FennSession,
 * and its state when no account is signed in. texts_data lists signed-in addresses with the
 * expected texts plus one signed-out row. texts builds a session only for signed-in rows and
 * compares both static functions against them.
 */
#include "account/FennSession.h"
#include "ui/viewmodels/AccountPageController.h"

#include "TestMain.h"

#include <QTest>

class tst_AccountPageController : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void withoutAnAccount();
};

void tst_AccountPageController::texts_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");

    QTest::newRow("name and domain") << true << QStringLiteral("ana@x.mx") << QStringLiteral("ana") << QStringLiteral("ana@x.mx");
    // Only the first @ splits, so "a@b@c" gives the title "a" and keeps the whole address as the
    // subtitle.
    QTest::newRow("up to the first @") << true << QStringLiteral("a@b@c") << QStringLiteral("a") << QStringLiteral("a@b@c");
    QTest::newRow("no @") << true << QStringLiteral("sinarroba") << QStringLiteral("sinarroba") << QStringLiteral("sinarroba");
    QTest::newRow("empty address") << true << QString() << QString() << QString();
    // With nothing before the @, the title comes out empty while the subtitle still shows the
    // address.
    QTest::newRow("nothing before the @") << true << QStringLiteral("@x.mx") << QString() << QStringLiteral("@x.mx");
    // The email column is ignored here, because texts builds no session when signedIn is false.
    QTest::newRow("signed out") << false << QString() << QStringLiteral("ZeduZizuz") << QStringLiteral("No has iniciado sesión");
}

void tst_AccountPageController::texts()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, email);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);

    // An empty optional stands for signed out. Signed-in rows get a random user ID, so the rows
    // differ only in the address.
    std::optional<FennSession> session;
    if (signedIn) {
        session = FennSession();
        session->userID = QUuid::createUuid();
        session->email = email;
    }
    QCOMPARE(AccountPageController::title(session), title);
    QCOMPARE(AccountPageController::subtitle(session), subtitle);
}

void tst_AccountPageController::withoutAnAccount()
{
    // Signed out; "Iniciar sesión" only when there is a backend to sign in to.
    AccountPageController model;
    QVERIFY(!model.signedIn());
    QCOMPARE(model.title(), QStringLiteral("ZeduZizuz"));
    // A default-built controller starts with no backend configured, so it offers no sign-in until
    // setBackendConfigured(true).
    QVERIFY(!model.showsSignIn());
    model.setBackendConfigured(true);
    QVERIFY(model.showsSignIn());
}

ZZ_TEST_MAIN(tst_AccountPageController)
#include "tst_AccountPageController.moc"
