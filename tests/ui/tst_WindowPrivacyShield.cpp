/*
 * Tests `WindowPrivacyShield`, which passes its window and the stored `disableScreenshots` choice
 * to a `CaptureGuard`. Here the guard is a fake that records each `apply` call. The tests show
 * that applications are deferred and read the setting only when they run, and that each change of
 * this setting applies again, even to the same value. A window set after the constructor's pending
 * update has already run waits for the next change. Nothing is applied once the window or the
 * shield is destroyed.
 */
#include "ui/WindowPrivacyShield.h"

#include "platform/SettingKeys.h"
#include "platform/CaptureGuard.h"
#include "platform/Defaults.h"

#include "TestMain.h"
#include "Settle.h"

#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// One record per `apply` call: the window and whether it was excluded from capture.
struct Applied
{
    QWindow *window;
    bool excluded;
};

// Reports itself supported and lets every `apply` succeed, so the tests see each call the shield
// makes.
class FakeGuard : public CaptureGuard
{
public:
    bool supported() const override { return true; }
    bool apply(QWindow *window, bool excluded) override
    {
        applied.append({window, excluded});
        return true;
    }

    QList<bool> excludedValues() const
    {
        QList<bool> values;
        for (const Applied &entry : applied)
            values.append(entry.excluded);
        return values;
    }

    QList<Applied> applied;
};

// Returns once every event posted before the call has been handled.
void letPostedEventsRun()
{
    bool turned = false;
    // A zero-delay timer fires only after events already queued, so waiting for it drains them.
    QTimer::singleShot(0, [&turned] { turned = true; });
    SETTLE_VERIFY(turned);
}

} // namespace

class tst_WindowPrivacyShield : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstUpdateAppliesTheStoredChoice_data();
    void firstUpdateAppliesTheStoredChoice();
    void everyChangeAppliesAgain();
    void readsTheSettingWhenApplying();
    void nothingBeforeTheWindowExists();
    void windowOrShieldGoneBeforeApplying();

private:
    std::unique_ptr<Defaults> m_defaults;
    FakeGuard m_guard;
    int m_round = 0;
};

void tst_WindowPrivacyShield::init()
{
    // Each test gets its own numbered defaults file, so stored choices do not carry over between
    // tests.
    m_defaults = std::make_unique<Defaults>(IsolatedEnvironment::current().configHome()
                                            + QStringLiteral("/defaults-%1.json").arg(++m_round));
    // The guard is a member shared by all tests, so its records are cleared before each one.
    m_guard.applied.clear();
}

void tst_WindowPrivacyShield::cleanup()
{
    m_defaults.reset();
}

void tst_WindowPrivacyShield::firstUpdateAppliesTheStoredChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("excluded");

    // Only a stored bool true excludes the window. A missing value and the string "true" both
    // count as off.
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("on") << QVariant(true) << true;
    QTest::newRow("off") << QVariant(false) << false;
    QTest::newRow("not a bool") << QVariant(QStringLiteral("true")) << false;
}

void tst_WindowPrivacyShield::firstUpdateAppliesTheStoredChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, excluded);

    // The value is stored as a bool or a string depending on the row. An invalid variant, the
    // "absent" row, stores nothing.
    if (stored.typeId() == QMetaType::Bool)
        m_defaults->setBool(SettingKeys::disableScreenshots.name, stored.toBool());
    else if (stored.isValid())
        m_defaults->setString(SettingKeys::disableScreenshots.name, stored.toString());

    QWindow window;
    WindowPrivacyShield shield(*m_defaults, m_guard);
    shield.setWindow(&window);
    SETTLE_COMPARE(m_guard.applied.size(), 1);
    QCOMPARE(m_guard.applied.first().window, &window);
    QCOMPARE(m_guard.applied.first().excluded, excluded);
}

void tst_WindowPrivacyShield::everyChangeAppliesAgain()
{
    QWindow window;
    WindowPrivacyShield shield(*m_defaults, m_guard);
    shield.setWindow(&window);
    SETTLE_COMPARE(m_guard.applied.size(), 1);

    m_defaults->setBool(SettingKeys::disableScreenshots.name, true);
    SETTLE_COMPARE(m_guard.excludedValues(), QList<bool>({false, true}));
    // Setting the same value again still applies again, adding a third entry.
    m_defaults->setBool(SettingKeys::disableScreenshots.name, true);
    SETTLE_COMPARE(m_guard.excludedValues(), QList<bool>({false, true, true}));
    // Other settings do not touch the window; the next change of this one still does.
    m_defaults->setBool(QStringLiteral("disableHistory"), true);
    m_defaults->setBool(SettingKeys::disableScreenshots.name, false);
    SETTLE_COMPARE(m_guard.excludedValues(), QList<bool>({false, true, true, false}));
    // Removing the setting applies false, the same as absent.
    m_defaults->remove(SettingKeys::disableScreenshots.name);
    SETTLE_COMPARE(m_guard.excludedValues(), QList<bool>({false, true, true, false, false}));
    for (const Applied &entry : m_guard.applied)
        QCOMPARE(entry.window, &window);
}

void tst_WindowPrivacyShield::readsTheSettingWhenApplying()
{
    QWindow window;
    WindowPrivacyShield shield(*m_defaults, m_guard);
    shield.setWindow(&window);
    SETTLE_COMPARE(m_guard.applied.size(), 1);

    // Two changes before the application gets to either: both applications see the latest value.
    m_defaults->setBool(SettingKeys::disableScreenshots.name, true);
    m_defaults->setBool(SettingKeys::disableScreenshots.name, false);
    // Nothing has been applied yet right after both changes, because each application is deferred.
    QVERIFY(m_guard.applied.size() == 1);
    // There are two more applications, and both read false because the value is read when each one
    // runs.
    SETTLE_COMPARE(m_guard.excludedValues(), QList<bool>({false, false, false}));
}

void tst_WindowPrivacyShield::nothingBeforeTheWindowExists()
{
    m_defaults->setBool(SettingKeys::disableScreenshots.name, true);
    WindowPrivacyShield shield(*m_defaults, m_guard);
    // The application queued at construction runs with no window and records nothing.
    letPostedEventsRun();
    QVERIFY(m_guard.applied.isEmpty());

    // A window alone is no update; the next change applies the setting to it.
    QWindow window;
    shield.setWindow(&window);
    letPostedEventsRun();
    QVERIFY(m_guard.applied.isEmpty());
    m_defaults->setBool(SettingKeys::disableScreenshots.name, true);
    SETTLE_COMPARE(m_guard.applied.size(), 1);
    QCOMPARE(m_guard.applied.first().window, &window);
    QCOMPARE(m_guard.applied.first().excluded, true);
}

void tst_WindowPrivacyShield::windowOrShieldGoneBeforeApplying()
{
    auto window = std::make_unique<QWindow>();
    auto shield = std::make_unique<WindowPrivacyShield>(*m_defaults, m_guard);
    shield->setWindow(window.get());
    // The window is destroyed before the deferred application runs, so nothing is applied and the
    // shield reports no window.
    window.reset();
    letPostedEventsRun();
    QVERIFY(m_guard.applied.isEmpty());
    QCOMPARE(shield->window(), nullptr);

    m_defaults->setBool(SettingKeys::disableScreenshots.name, true);
    // The shield is destroyed while the change's application is still pending, so nothing is
    // applied.
    shield.reset();
    letPostedEventsRun();
    QVERIFY(m_guard.applied.isEmpty());
}

ZZ_GUI_TEST_MAIN(tst_WindowPrivacyShield)
#include "tst_WindowPrivacyShield.moc"
