#include "platform/ColorSchemePortal.h"

#include "PrivateSessionBus.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include <memory>
#include <utility>

namespace {

QVariant variantInVariant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))));
}

} // namespace

// The desktop portal's settings interface as far as the colour scheme goes. An invalid value answers as a
// portal without that key does.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortal(const QDBusConnection &bus)
        : m_bus(bus)
    {
    }

    QVariant colorScheme;
    bool holdReplies = false;
    int reads = 0;

    void releaseReplies()
    {
        for (const QDBusMessage &call : std::exchange(m_held, {}))
            m_bus.send(call.createReply(variantInVariant(colorScheme)));
    }

    void announce(const QString &settingNamespace, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(ColorSchemePortal::path, ColorSchemePortal::interface,
                                                         QStringLiteral("SettingChanged"));
        signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public slots:
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        ++reads;
        if (settingNamespace != ColorSchemePortal::appearanceNamespace || key != ColorSchemePortal::colorSchemeKey
            || !colorScheme.isValid()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        if (holdReplies) {
            setDelayedReply(true);
            m_held.append(message());
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }

private:
    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
};

class tst_ColorSchemePortal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstAnswer_data();
    void firstAnswer();
    void noPortal();
    void followsChangesWhileRunning();
    void changeDuringTheFirstQuestionWins();

private:
    // The portal's side and the application's side are two clients of one private bus.
    void startPortal(const QVariant &colorScheme, bool holdReplies = false);

    PrivateSessionBus m_daemon;
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<QDBusConnection> m_appBus;
    std::unique_ptr<FakePortal> m_portal;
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
    if (m_portalBus) {
        m_portalBus->unregisterObject(ColorSchemePortal::path);
        m_portalBus->unregisterService(ColorSchemePortal::service);
        QDBusConnection::disconnectFromBus(m_portalBus->name());
    }
    m_portal.reset();
    m_portalBus.reset();
    QDBusConnection::disconnectFromBus(m_appBus->name());
    m_appBus.reset();
}

void tst_ColorSchemePortal::startPortal(const QVariant &colorScheme, bool holdReplies)
{
    m_portalBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("portal%1").arg(m_round)));
    QVERIFY(m_portalBus->isConnected());
    m_portal = std::make_unique<FakePortal>(*m_portalBus);
    m_portal->colorScheme = colorScheme;
    m_portal->holdReplies = holdReplies;
    QVERIFY(m_portalBus->registerObject(ColorSchemePortal::path, m_portal.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(m_portalBus->registerService(ColorSchemePortal::service));
}

void tst_ColorSchemePortal::firstAnswer_data()
{
    QTest::addColumn<QVariant>("colorScheme");
    QTest::addColumn<bool>("dark");

    QTest::newRow("prefers dark") << QVariant::fromValue(uint(1)) << true;
    QTest::newRow("prefers light") << QVariant::fromValue(uint(2)) << false;
    QTest::newRow("no preference") << QVariant::fromValue(uint(0)) << false;
    QTest::newRow("unknown value") << QVariant::fromValue(uint(3)) << false;
    QTest::newRow("not a number") << QVariant(QStringLiteral("1")) << false;
    QTest::newRow("key not found") << QVariant() << false;
}

void tst_ColorSchemePortal::firstAnswer()
{
    QFETCH(QVariant, colorScheme);
    QFETCH(bool, dark);

    startPortal(colorScheme);
    ColorSchemePortal scheme(*m_appBus);
    QSignalSpy changes(&scheme, &ColorSchemePortal::darkChanged);
    QTRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QCOMPARE(scheme.isDark(), dark);
    QCOMPARE(changes.size(), dark ? 1 : 0);
    QCOMPARE(m_portal->reads, 1);
}

void tst_ColorSchemePortal::noPortal()
{
    QVERIFY(!m_appBus->interface()->isServiceRegistered(ColorSchemePortal::service));
    ColorSchemePortal scheme(*m_appBus);
    QSignalSpy changes(&scheme, &ColorSchemePortal::darkChanged);
    QTRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(!scheme.isDark());
    QCOMPARE(changes.size(), 0);
}

void tst_ColorSchemePortal::followsChangesWhileRunning()
{
    startPortal(QVariant::fromValue(uint(2)));
    ColorSchemePortal scheme(*m_appBus);
    QSignalSpy changes(&scheme, &ColorSchemePortal::darkChanged);
    QTRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(!scheme.isDark());

    // Other settings say "1" too; only the colour scheme counts. Signals arrive in order, so the change to
    // light that follows them shows nothing happened in between.
    m_portal->announce(QStringLiteral("org.gnome.desktop.interface"), ColorSchemePortal::colorSchemeKey,
                       QVariant::fromValue(uint(1)));
    m_portal->announce(ColorSchemePortal::appearanceNamespace, QStringLiteral("contrast"),
                       QVariant::fromValue(uint(1)));
    m_portal->announce(ColorSchemePortal::appearanceNamespace, ColorSchemePortal::colorSchemeKey,
                       QVariant::fromValue(uint(2)));
    m_portal->announce(ColorSchemePortal::appearanceNamespace, ColorSchemePortal::colorSchemeKey,
                       QVariant::fromValue(uint(1)));
    QTRY_VERIFY_WITH_TIMEOUT(scheme.isDark(), 10000);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);

    m_portal->announce(ColorSchemePortal::appearanceNamespace, ColorSchemePortal::colorSchemeKey,
                       QVariant::fromValue(uint(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!scheme.isDark(), 10000);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

void tst_ColorSchemePortal::changeDuringTheFirstQuestionWins()
{
    startPortal(QVariant::fromValue(uint(2)), true);
    ColorSchemePortal scheme(*m_appBus);
    // The question is out and unanswered, and the constructor has returned.
    QVERIFY(!scheme.isReady());
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->reads, 1, 10000);

    m_portal->announce(ColorSchemePortal::appearanceNamespace, ColorSchemePortal::colorSchemeKey,
                       QVariant::fromValue(uint(1)));
    QTRY_VERIFY_WITH_TIMEOUT(scheme.isDark(), 10000);
    QVERIFY(!scheme.isReady());

    // The answer was taken before the change: it must not undo it.
    m_portal->releaseReplies();
    QTRY_VERIFY_WITH_TIMEOUT(scheme.isReady(), 10000);
    QVERIFY(scheme.isDark());
}

ZZ_TEST_MAIN(tst_ColorSchemePortal)
#include "tst_ColorSchemePortal.moc"
