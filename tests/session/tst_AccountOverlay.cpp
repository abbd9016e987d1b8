/*
 * Tests AccountOverlay, which picks None, Syncing, SignIn or Onboarding. kindFor_data checks the
 * pure decision from six flags. The other tests build an AccountStore on AccountHarness's fake
 * backend, sign in and out, and follow overlay.kind() together with the onboardingCompleted and
 * kindChanged signals. The overlay's second constructor argument plays the table's backend column:
 * with false the overlay stays None.
 */
#include "session/AccountOverlay.h"

#include "account/AccountStore.h"

#include "AccountHarness.h"
#include "Settle.h"
#include "TestMain.h"

#include <QSignalSpy>

// Lets Kind serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(AccountOverlay::Kind)

class tst_AccountOverlay : public QObject
{
    Q_OBJECT

private slots:
    void kindFor_data();
    void kindFor();
    void followsTheAccountStore();
    void failedProfileLoadShowsNoOnboarding();
    void onboardingCompletion();
    void noBackendNoOverlay();
};

void tst_AccountOverlay::kindFor_data()
{
    // The column order matches the positional brace list passed to kindFor below, so adding or
    // reordering a flag means changing both.
    QTest::addColumn<bool>("backend");
    QTest::addColumn<bool>("restoring");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("profileLoaded");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("onboarded");
    QTest::addColumn<AccountOverlay::Kind>("kind");

    using K = AccountOverlay;
    // The rows read as a precedence. No backend gives None. Restoring gives Syncing even when
    // signed in. Signed out gives SignIn, whatever flags are left over. A profile still loading
    // gives Syncing. After that, a known profile that is not onboarded gives Onboarding, and any
    // other loaded state gives None.
    QTest::newRow("no backend, signed out") << false << false << false << false << false << false << K::None;
    QTest::newRow("no backend, restoring") << false << true << false << false << false << false << K::None;
    QTest::newRow("restoring") << true << true << false << false << false << false << K::Syncing;
    QTest::newRow("restoring a signed-in session") << true << true << true << false << false << false << K::Syncing;
    QTest::newRow("signed out") << true << false << false << false << false << false << K::SignIn;
    QTest::newRow("signed out, flags left over") << true << false << false << true << true << true << K::SignIn;
    QTest::newRow("profile loading") << true << false << true << false << false << false << K::Syncing;
    QTest::newRow("not onboarded") << true << false << true << true << true << false << K::Onboarding;
    QTest::newRow("onboarded") << true << false << true << true << true << true << K::None;
    // Loaded but not known: a failed load gives no overlay at all, rather than an onboarding built
    // on unknown data.
    QTest::newRow("load failed: unknown") << true << false << true << true << false << false << K::None;
}

void tst_AccountOverlay::kindFor()
{
    QFETCH(bool, backend);
    QFETCH(bool, restoring);
    QFETCH(bool, signedIn);
    QFETCH(bool, profileLoaded);
    QFETCH(bool, known);
    QFETCH(bool, onboarded);
    QFETCH(AccountOverlay::Kind, kind);

    QCOMPARE(AccountOverlay::kindFor({backend, restoring, signedIn, profileLoaded, known, onboarded}), kind);
}

void tst_AccountOverlay::followsTheAccountStore()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    AccountOverlay overlay(*store, true);
    SETTLE_COMPARE(overlay.kind(), AccountOverlay::SignIn);

    // The profile row's second argument decides the outcome: true leads to None here, and false
    // leads to Onboarding below.
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(std::nullopt, true)));
    QCOMPARE(overlay.kind(), AccountOverlay::None);

    // Signing out brings the sign-in back at once.
    store->signOut();
    QCOMPARE(overlay.kind(), AccountOverlay::SignIn);

    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(std::nullopt, false)));
    QCOMPARE(overlay.kind(), AccountOverlay::Onboarding);
}

void tst_AccountOverlay::failedProfileLoadShowsNoOnboarding()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    AccountOverlay overlay(*store, true);
    QSignalSpy completions(&overlay, &AccountOverlay::onboardingCompleted);
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeReply{500, {}, "boom", 0, false}));
    QVERIFY(store->profileLoaded());
    QVERIFY(!store->onboarded());
    QCOMPARE(overlay.kind(), AccountOverlay::None);

    // A later load that answers "not onboarded" shows it.
    harness.backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, false));
    // A successful reload that reports not onboarded turns the overlay to Onboarding. Reaching
    // onboarding emits no completion.
    QCoro::waitFor(store->loadProfile());
    QCOMPARE(overlay.kind(), AccountOverlay::Onboarding);
    QCOMPARE(completions.size(), 0);
}

void tst_AccountOverlay::onboardingCompletion()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    AccountOverlay overlay(*store, true);
    QSignalSpy completions(&overlay, &AccountOverlay::onboardingCompleted);

    // A start that finds the profile onboarded completes nothing.
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(std::nullopt, true)));
    QCOMPARE(completions.size(), 0);
    store->signOut();

    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(std::nullopt, false)));
    QCOMPARE(overlay.kind(), AccountOverlay::Onboarding);
    // Both writes that completeOnboarding makes are queued before it runs. Only leaving Onboarding
    // by completing it emits onboardingCompleted.
    harness.backend.reply(FakeBackend::preferredArtistsUpsert, FakeReply{201, {}, {}, 0, false});
    harness.backend.reply(FakeBackend::profilesUpdate, FakeReply{204, {}, {}, 0, false});
    const QList<ArtistSuggestion> artists{{QStringLiteral("UC1"), QStringLiteral("Artista"), std::nullopt}};
    QVERIFY(QCoro::waitFor(store->completeOnboarding(artists)));
    QCOMPARE(overlay.kind(), AccountOverlay::None);
    QCOMPARE(completions.size(), 1);

    // Signing out of the onboarding is no completion.
    store->signOut();
    QVERIFY(harness.signIn(*store, AccountHarness::secondUser, "acc-B", "ref-B", "b@example.mx",
                           FakeBackend::profileRow(std::nullopt, false)));
    QCOMPARE(overlay.kind(), AccountOverlay::Onboarding);
    // Leaving Onboarding by signing out goes straight to SignIn, and the completion count stays at
    // 1.
    store->signOut();
    QCOMPARE(overlay.kind(), AccountOverlay::SignIn);
    QCOMPARE(completions.size(), 1);
}

void tst_AccountOverlay::noBackendNoOverlay()
{
    AccountHarness harness;
    auto store = harness.makeStore();
    AccountOverlay overlay(*store, false);
    // Over a full sign-in and sign-out, the overlay with false never emits kindChanged, not just
    // ends at None.
    QSignalSpy changes(&overlay, &AccountOverlay::kindChanged);
    QCOMPARE(overlay.kind(), AccountOverlay::None);
    QVERIFY(harness.signIn(*store, AccountHarness::firstUser, "acc-A", "ref-A", "a@example.mx",
                           FakeBackend::profileRow(std::nullopt, false)));
    store->signOut();
    QCOMPARE(overlay.kind(), AccountOverlay::None);
    QCOMPARE(changes.size(), 0);
}

ZZ_TEST_MAIN(tst_AccountOverlay)
#include "tst_AccountOverlay.moc"
