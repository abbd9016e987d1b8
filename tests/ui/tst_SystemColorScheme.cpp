#include "app/ZeduZizuzApp.h"
#include "platform/SettingKeys.h"
#include "platform/ColorSchemePortal.h"
#include "platform/Defaults.h"
#include "ui/viewmodels/HomeFeedController.h"

#include "CatalogReplies.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "PrivateSessionBus.h"
#include "ScreenFixture.h"
#include "SettingsPortalProcess.h"
#include "WebEngineTestMain.h"
#include "PromptTry.h"
#include "Settle.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

constexpr auto named = &ScreenFixture::named;

// Twelve songs for any search, their pictures on the fake server.
QByteArray songs(const QString &origin, const QString &query)
{
    using namespace CatalogReplies;
    QJsonArray rows;
    for (int i = 1; i <= 12; ++i) {
        const QString id = QStringLiteral("song%1").arg(i + 100 * int(qHash(query) % 90), 7, 10, QLatin1Char('0'));
        rows.append(listItem(songRow(id, QStringLiteral("Canción %1").arg(i),
                                     songSubtitle(QStringLiteral("Artista"), QStringLiteral("UCartist0000000000000001")),
                                     {origin + QStringLiteral("/art/%1.png").arg(i % 3)})));
    }
    return answerWithRows(rows);
}

} // namespace

// The real window with "Sistema" as its theme, on a private bus where a fake desktop portal (a program of its
// own) says whether the desktop prefers dark: the window follows it at start and as it changes, and ignores it
// under "Claro" and "Oscuro".
class tst_SystemColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // First: the first application of the process hears changes too, before anything else has used the
    // bus's types.
    void followsTheDesktopWhileRunning_data();
    void followsTheDesktopWhileRunning();
    void followsTheDesktopFromTheStart_data();
    void followsTheDesktopFromTheStart();
    void portalThatComesLaterIsFollowed();
    // Last: an application that goes while a picture is being decoded leaves a dangling reply behind.
    void homeScreenPictures();

private:
    // The stored theme, then the application with its window; the portal (if the test started one) first.
    // With it, a second listener on the application's connection (`m_heard`): answers come in the order asked
    // and the application asked first, so once this one has its answer, the application has its own.
    QQuickWindow *start(const QString &theme);
    // The application has its first answer.
    void heard();
    // What the listener heard has been handed to the application too.
    void delivered();
    // The window's background has been repainted in the scheme's colour.
    void expectScheme(bool dark);

    FakeHttpServer m_catalog;
    PrivateSessionBus m_bus;
    std::unique_ptr<SettingsPortalProcess> m_portal;
    ScreenFixture m_screens;
    QString m_connection;
    std::unique_ptr<ColorSchemePortal> m_heard;
    QQuickWindow *m_window = nullptr;
    int m_round = 0;
};

void tst_SystemColorScheme::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    QVERIFY2(!m_bus.address().isEmpty(), "dbus-daemon did not start");
    // No backend: the guest's window, with no account overlay.
    ScreenFixture::closeServices();
    qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", m_catalog.origin().toUtf8());
    m_catalog.setFallback([this](const RecordedRequest &request) {
        // Pictures only for the test that shows them.
        if (request.path.startsWith(QLatin1String("/art/")))
            return FakeReply::json("{}", 404);
        const QString query = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("query")).toString();
        return FakeReply::json(songs(m_catalog.origin(), query));
    });
}

void tst_SystemColorScheme::cleanup()
{
    m_window = nullptr;
    m_heard.reset();
    m_screens.stop();
    if (!m_connection.isEmpty())
        QDBusConnection::disconnectFromBus(m_connection);
    m_connection.clear();
    m_portal.reset();
}

QQuickWindow *tst_SystemColorScheme::start(const QString &theme)
{
    // As an earlier run left it: the application reads it while it is built.
    Defaults(Defaults::applicationFilePath()).setString(SettingKeys::theme.name, theme);
    m_connection = QStringLiteral("desktop%1").arg(++m_round);
    ZeduZizuzApp::Platform platform;
    platform.desktopBus = QDBusConnection::connectToBus(m_bus.address(), m_connection);
    if (!platform.desktopBus->isConnected())
        return nullptr;
    m_screens.start(std::move(platform));
    m_window = m_screens.loadMain();
    m_heard = std::make_unique<ColorSchemePortal>(QDBusConnection(m_connection));
    return m_window;
}

void tst_SystemColorScheme::heard()
{
    SETTLE_VERIFY_WITH_TIMEOUT(m_heard->isReady(), 10000);
    // What was handed to the application with it is delivered.
    QCoreApplication::processEvents();
}

void tst_SystemColorScheme::delivered()
{
    // QtDBus hands a signal to one listener after the other from its own thread, and the test may run between
    // the two. It reads the messages in order, so once an answer that came after the signal is read, the
    // signal is with every listener.
    QVERIFY(QDBusConnection(m_connection).interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    QCoreApplication::processEvents();
}

void tst_SystemColorScheme::expectScheme(bool dark)
{
    SETTLE_COMPARE_WITH_TIMEOUT(m_screens.app().isDark(), dark, 10000);
    const QColor background = ScreenFixture::themeColour(m_window, "background");
    QCOMPARE(background.lightness() > 128, !dark);
    ZZ_TRY_COMPARE(m_window->grabWindow().pixelColor(2, 2), background);
}

void tst_SystemColorScheme::followsTheDesktopFromTheStart_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("dark");

    QTest::newRow("Sistema, desktop prefers dark") << "Sistema" << "1" << true;
    QTest::newRow("Sistema, desktop prefers light") << "Sistema" << "2" << false;
    QTest::newRow("Sistema, no preference") << "Sistema" << "0" << false;
    QTest::newRow("Sistema, a value it does not know") << "Sistema" << "3" << false;
    QTest::newRow("Sistema, not a number") << "Sistema" << "text:1" << false;
    QTest::newRow("Sistema, portal without the key") << "Sistema" << "absent" << false;
    QTest::newRow("Claro, desktop prefers dark") << "Claro" << "1" << false;
    QTest::newRow("Oscuro, desktop prefers light") << "Oscuro" << "2" << true;
}

void tst_SystemColorScheme::followsTheDesktopFromTheStart()
{
    QFETCH(QString, theme);
    QFETCH(QString, desktop);
    QFETCH(bool, dark);

    m_portal = std::make_unique<SettingsPortalProcess>(m_bus.address(), desktop);
    QVERIFY(m_portal->isRunning());
    QVERIFY(start(theme));
    heard();
    QCOMPARE(m_screens.app().isDark(), dark);
    // The application asked once (the listener the other time), whatever its theme: "Sistema" may come later.
    ZZ_TRY_COMPARE(m_portal->reads(), 2);
    expectScheme(dark);
}

void tst_SystemColorScheme::followsTheDesktopWhileRunning_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("darkBefore");
    QTest::addColumn<bool>("darkAfter");

    QTest::newRow("Sistema, dark to light") << "Sistema" << "1" << "2" << true << false;
    QTest::newRow("Sistema, light to dark") << "Sistema" << "2" << "1" << false << true;
    QTest::newRow("Sistema, dark to no preference") << "Sistema" << "1" << "0" << true << false;
    QTest::newRow("Claro, light to dark") << "Claro" << "2" << "1" << false << false;
    QTest::newRow("Oscuro, dark to light") << "Oscuro" << "1" << "2" << true << true;
}

void tst_SystemColorScheme::followsTheDesktopWhileRunning()
{
    QFETCH(QString, theme);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, darkBefore);
    QFETCH(bool, darkAfter);

    m_portal = std::make_unique<SettingsPortalProcess>(m_bus.address(), before);
    QVERIFY(m_portal->isRunning());
    QVERIFY(start(theme));
    heard();
    expectScheme(darkBefore);
    ZeduZizuzApp &app = m_screens.app();
    QSignalSpy changes(&app, &ZeduZizuzApp::darkChanged);
    const bool desktopDark = after == QLatin1String("1");
    QCOMPARE(m_heard->isDark(), !desktopDark);

    // Other settings change too, some to the very value that means dark; only the scheme counts.
    QVERIFY(m_portal->announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                               QStringLiteral("1")));
    QVERIFY(m_portal->announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"),
                               QStringLiteral("1")));
    QVERIFY(m_portal->change(after));
    SETTLE_COMPARE_WITH_TIMEOUT(m_heard->isDark(), desktopDark, 10000);
    delivered();
    QCOMPARE(app.isDark(), darkAfter);
    QCOMPARE(changes.size(), darkBefore == darkAfter ? 0 : 1);
    expectScheme(darkAfter);
    if (theme == QLatin1String("Sistema"))
        return;

    // Heard and ignored: "Sistema" picks it up at once.
    changes.clear();
    app.defaults().setString(SettingKeys::theme.name, QStringLiteral("Sistema"));
    QCOMPARE(app.isDark(), desktopDark);
    QCOMPARE(changes.size(), 1);
    expectScheme(desktopDark);
}

void tst_SystemColorScheme::portalThatComesLaterIsFollowed()
{
    // The desktop's portal starts after the application asked (it is started on demand, or restarted).
    QVERIFY(start(QStringLiteral("Sistema")));
    heard();
    expectScheme(false);
    m_portal = std::make_unique<SettingsPortalProcess>(m_bus.address(), QStringLiteral("2"));
    QVERIFY(m_portal->isRunning());
    QVERIFY(m_portal->change(QStringLiteral("1")));
    expectScheme(true);
    QVERIFY(m_portal->change(QStringLiteral("2")));
    expectScheme(false);
}

void tst_SystemColorScheme::homeScreenPictures()
{
    const QList<QColor> colours{QColor(0x2a, 0x6f, 0x97), QColor(0x9b, 0x2c, 0x5e), QColor(0x3f, 0x8f, 0x4a)};
    for (int i = 0; i < colours.size(); ++i)
        m_catalog.route(QStringLiteral("/art/%1.png").arg(i),
                        FakeReply{200, {{"Content-Type", "image/png"}}, ScreenFixture::png(colours.at(i)), 0, false});
    m_portal = std::make_unique<SettingsPortalProcess>(m_bus.address(), QStringLiteral("1"));
    QVERIFY(m_portal->isRunning());
    QVERIFY(start(QStringLiteral("Sistema")));
    heard();
    expectScheme(true);
    // The home tab, loaded, with its pictures.
    auto *feed = m_window->findChild<HomeFeedController *>(QStringLiteral("homeFeed"));
    QVERIFY(feed);
    SETTLE_VERIFY_WITH_TIMEOUT(!feed->loading(), 20000);
    SETTLE_VERIFY_WITH_TIMEOUT(
        ScreenFixture::pictureShown(named(m_window->contentItem(), QStringLiteral("featuredCarouselCard")).value(0)),
        10000);
    ScreenFixture::save(m_window, QStringLiteral("HomeScreen-Sistema-dark"));

    QVERIFY(m_portal->change(QStringLiteral("2")));
    expectScheme(false);
    ScreenFixture::save(m_window, QStringLiteral("HomeScreen-Sistema-light"));
}

ZZ_WEBENGINE_TEST_MAIN(tst_SystemColorScheme)
#include "tst_SystemColorScheme.moc"
