/*
 * Checks how AvatarPicture::from sorts stored avatar text into a placeholder, a preset palette
 * index or a remote image. Two controllers are then bound to an account store signed in through
 * AccountHarness against FakeBackend. ProfileAvatarController follows sign-in and sign-out.
 * AvatarPickerController sends one profile update per accepted choice, ignores clicks while a save
 * is pending, and emits saved only when the backend accepts. Tests that use the backend end by
 * checking it recorded no violations.
 */
#include "ui/viewmodels/AvatarPickerController.h"
#include "ui/viewmodels/AvatarPicture.h"
#include "ui/viewmodels/ProfileAvatarController.h"

#include "AccountHarness.h"
#include "FakeBackend.h"
#include "TestMain.h"
#include "Settle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

// The avatar text's three meanings, and the picker's save flow over the account store on the fake backend.
class tst_ProfileAvatar : public QObject
{
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void avatarFollowsTheAccount();
    void savingClosesOnlyOnSuccess_data();
    void savingClosesOnlyOnSuccess();
};

// The rows pin the rules. After every "preset:" is removed, the rest must be an optional sign and
// ASCII digits that fit in 64 bits. The value wraps into 0..7. Only http and https addresses count
// as remote images, and anything else is the placeholder with index 0 and an empty URL.
void tst_ProfileAvatar::picture_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QUrl>("image");

    // Kinds are stored as ints so they fit an int column.
    const int placeholder = int(AvatarPicture::Kind::Placeholder);
    const int preset = int(AvatarPicture::Kind::Preset);
    const int remote = int(AvatarPicture::Kind::Remote);
    // Palette: 0 orange, 1 pink, 2 purple, 3 blue, 4 teal, 5 green, 6 red, 7 indigo.
    QTest::newRow("none") << false << "" << placeholder << 0 << QUrl();
    QTest::newRow("empty") << true << "" << placeholder << 0 << QUrl();
    QTest::newRow("3: blue") << true << "preset:3" << preset << 3 << QUrl();
    // 11 wraps to 11 mod 8 = 3.
    QTest::newRow("11: blue") << true << "preset:11" << preset << 3 << QUrl();
    QTest::newRow("+2: purple") << true << "preset:+2" << preset << 2 << QUrl();
    QTest::newRow("007: indigo") << true << "preset:007" << preset << 7 << QUrl();
    // Negative values wrap upwards: -8 gives 0, -1 gives 7, and -9 gives -1 and then 7.
    QTest::newRow("-8: orange") << true << "preset:-8" << preset << 0 << QUrl();
    QTest::newRow("-1: indigo") << true << "preset:-1" << preset << 7 << QUrl();
    QTest::newRow("-9: indigo") << true << "preset:-9" << preset << 7 << QUrl();
    // Every occurrence of the prefix is removed, not just the leading one.
    QTest::newRow("every prefix removed") << true << "preset:preset:3" << preset << 3 << QUrl();
    // Removing both prefixes leaves "12", and 12 mod 8 = 4.
    QTest::newRow("prefix inside") << true << "preset:1preset:2" << preset << 4 << QUrl();
    // 2^63 - 1 leaves 7 after division by 8, and -2^63 leaves 0.
    QTest::newRow("largest 64-bit") << true << "preset:9223372036854775807" << preset << 7 << QUrl();
    QTest::newRow("smallest 64-bit") << true << "preset:-9223372036854775808" << preset << 0 << QUrl();
    // An empty number, letters, spaces, a lone sign or non-ASCII digits all fall back to the
    // placeholder.
    QTest::newRow("nothing behind") << true << "preset:" << placeholder << 0 << QUrl();
    QTest::newRow("letters") << true << "preset:abc" << placeholder << 0 << QUrl();
    QTest::newRow("space and 3") << true << "preset: 3" << placeholder << 0 << QUrl();
    QTest::newRow("trailing space") << true << "preset:3 " << placeholder << 0 << QUrl();
    QTest::newRow("sign only") << true << "preset:-" << placeholder << 0 << QUrl();
    // Twenty digits overflow 64 bits, so parsing fails.
    QTest::newRow("20 digits") << true << "preset:12345678901234567890" << placeholder << 0 << QUrl();
    QTest::newRow("Arabic-Indic digit") << true << QStringLiteral("preset:\u0663") << placeholder << 0 << QUrl();
    // The prefix has to begin the text.
    QTest::newRow("not at the start") << true << "x preset:3" << placeholder << 0 << QUrl();
    QTest::newRow("https image") << true << "https://images.example/a.png" << remote << 0
                                 << QUrl("https://images.example/a.png");
    QTest::newRow("http image") << true << "http://images.example/a.png" << remote << 0
                                << QUrl("http://images.example/a.png");
    // File, ftp, schemeless and malformed addresses are all refused as images.
    QTest::newRow("file address") << true << "file:///etc/passwd" << placeholder << 0 << QUrl();
    QTest::newRow("other scheme") << true << "ftp://images.example/a.png" << placeholder << 0 << QUrl();
    QTest::newRow("no scheme") << true << "images.example/a.png" << placeholder << 0 << QUrl();
    QTest::newRow("not an address") << true << "https://exa mple/a b" << placeholder << 0 << QUrl();
}

void tst_ProfileAvatar::picture()
{
    QFETCH(bool, present);
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, preset);
    QFETCH(QUrl, image);

    // The "none" row passes no text at all rather than an empty string.
    const AvatarPicture picture = AvatarPicture::from(present ? std::optional(text) : std::nullopt);
    QCOMPARE(int(picture.kind), kind);
    QCOMPARE(picture.presetIndex, preset);
    QCOMPARE(picture.imageURL, image);
    // isPreset and isRemote must agree with kind in every row.
    QCOMPARE(picture.isPreset(), picture.kind == AvatarPicture::Kind::Preset);
    QCOMPARE(picture.isRemote(), picture.kind == AvatarPicture::Kind::Remote);
}

void tst_ProfileAvatar::avatarFollowsTheAccount()
{
    AccountHarness harness;
    auto account = harness.makeStore();
    ProfileAvatarController avatar;
    // Before any account is set, the picture equals a default AvatarPicture.
    QCOMPARE(avatar.picture(), AvatarPicture());
    QSignalSpy changes(&avatar, &ProfileAvatarController::pictureChanged);
    avatar.setAccount(account.get());
    // A signed-out account leaves the picture at its default.
    QCOMPARE(avatar.picture(), AvatarPicture());

    QVERIFY(harness.signIn(*account, AccountHarness::firstUser, QStringLiteral("acc-1"), QStringLiteral("ref-1"),
                           QStringLiteral("ana@example.mx"), FakeBackend::profileRow(QStringLiteral("preset:5"), true)));
    // The spy runs from before setAccount, and only a lower bound on the change count is fixed.
    QVERIFY(changes.size() >= 2);
    QCOMPARE(avatar.picture().kind, AvatarPicture::Kind::Preset);
    QCOMPARE(avatar.picture().presetIndex, 5);
    account->signOut();
    // Signing out returns the picture to its default.
    QCOMPARE(avatar.picture(), AvatarPicture());
    QCOMPARE(harness.backend.violations(), QStringList());
}

void tst_ProfileAvatar::savingClosesOnlyOnSuccess_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");

    // 204 is accepted and closes the picker; 500 is refused and keeps it open.
    QTest::newRow("accepted") << 204 << true;
    QTest::newRow("refused") << 500 << false;
}

void tst_ProfileAvatar::savingClosesOnlyOnSuccess()
{
    QFETCH(int, status);
    QFETCH(bool, closes);

    AccountHarness harness;
    auto account = harness.makeStore();
    QVERIFY(harness.signIn(*account, AccountHarness::firstUser, QStringLiteral("acc-1"), QStringLiteral("ref-1"),
                           QStringLiteral("ana@example.mx"), FakeBackend::profileRow(QStringLiteral("preset:0"), true)));
    // The answer waits until the test has clicked again meanwhile.
    harness.backend.reply(FakeBackend::profilesUpdate, {status, {}, {}, FakeReply::untilReleased, false});

    AvatarPickerController picker;
    picker.setAccount(account.get());
    QSignalSpy saved(&picker, &AvatarPickerController::saved);
    QSignalSpy saving(&picker, &AvatarPickerController::savingChanged);
    // Nothing is saving before the first choice.
    QVERIFY(!picker.saving());

    // The fifth cell: teal.
    picker.choose(4);
    QVERIFY(picker.saving());
    // A second click while saving does nothing.
    picker.choose(6);
    // Exactly one request is held at the server, so the second choice sent nothing.
    SETTLE_COMPARE(harness.backend.server().waiting(FakeBackend::profilesUpdate.path), 1);
    harness.backend.server().release(FakeBackend::profilesUpdate.path);
    SETTLE_VERIFY(!picker.saving());
    // Two signals: saving turned on, then off.
    QCOMPARE(saving.size(), 2);
    QCOMPARE(harness.backend.count(FakeBackend::profilesUpdate), 1);
    const QJsonObject body = QJsonDocument::fromJson(harness.backend.requests(FakeBackend::profilesUpdate).first().body).object();
    // The single request carries the first choice, 4, as "preset:4".
    QCOMPARE(body.value(QStringLiteral("avatar_url")).toString(), QStringLiteral("preset:4"));
    QCOMPARE(saved.size(), closes ? 1 : 0);
    // The account's avatar text changes only when the save is accepted; otherwise it keeps
    // "preset:0".
    QCOMPARE(account->avatarURLText(), closes ? QStringLiteral("preset:4") : QStringLiteral("preset:0"));
    QCOMPARE(AvatarPicture::from(account->avatarURL()).presetIndex, closes ? 4 : 0);

    // Usable again after a failure; cells outside the palette do nothing.
    picker.choose(8);
    picker.choose(-1);
    QVERIFY(!picker.saving());
    QCOMPARE(harness.backend.count(FakeBackend::profilesUpdate), 1);
    QCOMPARE(harness.backend.violations(), QStringList());
}

ZZ_TEST_MAIN(tst_ProfileAvatar)
#include "tst_ProfileAvatar.moc"
