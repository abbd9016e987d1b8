#include "platform/ColorSchemePortal.h"

#include "PrivateSessionBus.h"
#include "PromptTry.h"
#include "SettingsPortalProcess.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include <memory>

// The portal is a program of its own on a private bus, as the desktop's is: nothing in this process has used
// the bus's types before the portal under test does.
class tst_ColorSchemePortal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // First: the first portal of a process hears changes.
    void followsChangesWhileRunning();
    void firstAnswer_data();
    void firstAnswer();
    void noPortal();
    void changeDuringTheFirstQuestionWins();
    void portalThatComesLaterIsFollowed();

private:
    // `colorScheme` in the fake's words: "1", "2", "0", "text:1", "absent".
    void startPortal(const QString &colorScheme, bool holdReplies = false);

    PrivateSessionBus m_daemon;
    std::unique_ptr<QDBusConnection> m_appBus;
    std::unique_ptr<SettingsPortalProcess> m_portal;
    int m_round = 0;
};

void tst_ColorSchemePortal::init()
{
    QVERIFY(!m_daemon.address().isEmpty());
    ++m_round;
    m_appBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("app%1").arg(m_round)));
    QVERIFY(m_appBus->isConnected());
}

void tst_ColorSchemePortal::cleanup()
{
    // Gone from the bus before the next test starts its own.
    m_portal.reset();
    QDBusConnection::disconnectFromBus(m_appBus->name());
    m_appBus.reset();
}

void tst_ColorSchemePortal::startPortal(const QString &colorScheme, bool holdReplies)
{
    m_portal = std::make_unique<SettingsPortalProcess>(m_daemon.address(), colorScheme, holdReplies);
    QVERIFY(m_portal->isRunning());
}

void tst_ColorSchemePortal::firstAnswer_data()
{
    QTest::addColumn<QString>("colorScheme");
    QTest::addColumn<bool>("dark");

    QTest::newRow("prefers dark") << "1" << true;
    QTest::newRow("prefers light") << "2" << false;
    QTest::newRow("no preference") << "0" << false;
    QTest::newRow("unknown value") << "3" << false;
    QTest::newRow("not a number") << "text:1" << false;
    QTest::newRow("key not found") << "absent" << false;
}

void tst_ColorSchemePortal::firstAnswer()
{
    QFETCH(QString, colorScheme);
    QFETCH(bool, dark);

    startPortal(colorScheme);
    ColorSchemePortal scheme(*m_appBus);
    // The answer may be in before the constructor awaits it; the change it made then was not heard here.
    const bool darkAtOnce = scheme.isDark();
    QSignalSpy changes(&scheme, &ColorSchemePortal::darkChanged);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QCOMPARE(scheme.isDark(), dark);
    QCOMPARE(changes.size() + (darkAtOnce ? 1 : 0), dark ? 1 : 0);
    ZZ_TRY_COMPARE(m_portal->reads(), 1);
}

void tst_ColorSchemePortal::noPortal()
{
    QVERIFY(!m_appBus->interface()->isServiceRegistered(ColorSchemePortal::service));
    ColorSchemePortal scheme(*m_appBus);
    QSignalSpy changes(&scheme, &ColorSchemePortal::darkChanged);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(!scheme.isDark());
    QCOMPARE(changes.size(), 0);
}

void tst_ColorSchemePortal::followsChangesWhileRunning()
{
    startPortal(QStringLiteral("2"));
    ColorSchemePortal scheme(*m_appBus);
    QSignalSpy changes(&scheme, &ColorSchemePortal::darkChanged);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(!scheme.isDark());

    // Other settings say "1" too; only the colour scheme counts. Signals arrive in order, so the change to
    // light that follows them shows nothing happened in between.
    QVERIFY(m_portal->announce(QStringLiteral("org.gnome.desktop.interface"), ColorSchemePortal::colorSchemeKey,
                               QStringLiteral("1")));
    QVERIFY(m_portal->announce(ColorSchemePortal::appearanceNamespace, QStringLiteral("contrast"), QStringLiteral("1")));
    QVERIFY(m_portal->change(QStringLiteral("2")));
    QVERIFY(m_portal->change(QStringLiteral("1")));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isDark(), 10000);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);

    QVERIFY(m_portal->change(QStringLiteral("0")));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!scheme.isDark(), 10000);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

void tst_ColorSchemePortal::changeDuringTheFirstQuestionWins()
{
    startPortal(QStringLiteral("2"), true);
    ColorSchemePortal scheme(*m_appBus);
    // The question is out and unanswered, and the constructor has returned.
    QVERIFY(!scheme.isReady());
    ZZ_TRY_COMPARE_WITH_TIMEOUT(m_portal->reads(), 1, 10000);

    // Announced without changing what a Read answers: the held answer still says light.
    QVERIFY(m_portal->announce(ColorSchemePortal::appearanceNamespace, ColorSchemePortal::colorSchemeKey,
                               QStringLiteral("1")));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isDark(), 10000);
    QVERIFY(!scheme.isReady());

    // The answer was taken before the change: it must not undo it.
    QVERIFY(m_portal->release());
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(scheme.isDark());
}

void tst_ColorSchemePortal::portalThatComesLaterIsFollowed()
{
    // Started on demand by the first question, or restarted: its name gets its owner after the portal asked.
    ColorSchemePortal scheme(*m_appBus);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(!scheme.isDark());
    startPortal(QStringLiteral("2"));
    QVERIFY(m_portal->change(QStringLiteral("1")));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(scheme.isDark(), 10000);

    // And another one after it.
    m_portal.reset();
    startPortal(QStringLiteral("1"));
    QVERIFY(m_portal->change(QStringLiteral("2")));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!scheme.isDark(), 10000);
}

ZZ_TEST_MAIN(tst_ColorSchemePortal)
#include "tst_ColorSchemePortal.moc"
