/*
 * Drives three settings pages (the contributors page, the listening-together page over
 * VedozAzozuverStore, and the updates page) one at a time, each inside a small window that pushes
 * the page onto a StackView, and checks texts, visibility, theme colours, contrast and behaviour
 * in each state. One application, started in initTestCase and held in m_app, is shared by every
 * test. init resets three stored defaults, the fake servers' records and routes, and the test
 * clock, and cleanup leaves any session and clears its notice. A plain fake HTTP server serves the
 * contributors, a TLS one serves releases, and FakeTogetherHost plays the session host. URL
 * handlers for four schemes record in m_opened whatever would reach the desktop, and most state
 * tests run once per colour scheme and save a screenshot before their assertions.
 */
#include "app/ZeduZizuzApp.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "playback/MusicPlayer.h"
#include "playback/TransportCommand.h"
#include "ui/ContributorsReader.h"
#include "ui/FennTheme.h"
#include "together/VedozAzozuverStore.h"
#include "updater/UpdateStore.h"

#include "CutLabel.h"
#include "FakeHttpServer.h"
#include "FakeTogetherHost.h"
#include "FastAnimations.h"
#include "IsolatedEnvironment.h"
#include "LoopbackTls.h"
#include "ManualClock.h"
#include "TogetherRoomMessage.h"
#include "UpdaterFixture.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtQml/QQmlExtensionPlugin>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

// Imports the statically built QML plugin, so the `import ZeduZizuz` in pageWindow resolves and
// FennTheme and the pages are known to the engine.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

using namespace std::chrono_literals;
using StatusKind = VedozAzozuverStore::StatusKind;

namespace {

// A settings page pushed on a stack in a window of the main window's size, as the settings list pushes it.
const QString pageWindow = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    property var pageProperties: ({})
    readonly property int depth: stack.depth
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
        Component.onCompleted: stack.push(pageComponent, pageProperties, StackView.Immediate)
    }
    Component {
        id: pageComponent
        %1 {}
    }
}
)");

// Matches the repository put in ZEDUZIZUZ_CONTRIBUTORS_REPOSITORY by initTestCase; aboutStates
// expects exactly one request to this path, with the query per_page=100.
const QString contributorsPath = QStringLiteral("/repos/dueno/proyecto/contributors");
// The release listing on m_releases. offer and offerSignedBundle route it, and updateStates counts
// requests to it to know that a check has finished.
const QString releasesPath = QStringLiteral("/api/ota/linux/releases");
// Every offered release points its download here, on m_releases' origin, so a test can serve,
// delay or refuse the archive by routing this one path.
const QString releaseFilePath = QStringLiteral("/files/release.tar.gz");
// The UpdateStore's message before any check; updateStates compares it in its initial state.
const QString initialUpdateText = QStringLiteral("Busca versiones publicadas para Linux.");
// Reached by the held install: the archive is checked, but the writability check is blocked on the
// gate.
const QString verifiedText = QStringLiteral("Descarga verificada. Instalando\u2026");
// Reached once the new version is in place; the installing state also ends here after its gate
// opens.
const QString installedText = QStringLiteral("Actualización instalada. Reiniciando\u2026");
// Reached when the destination is not writable and the archive is handed to the desktop instead.
const QString manualText = QStringLiteral("No se pudo instalar automáticamente. Abriendo el instalador manual\u2026");
// The store's notice after the host sends a "kick" message; togetherStates expects it as the
// status detail in both error rows.
const QString kickedText = QStringLiteral("El anfitrión te retiró de la sesión.");
// The notice after the host forbids control and a transport command is tried; the last two
// together tests expect it in the alert.
const QString refusedControlText = QStringLiteral("El anfitrión no permite controlar la reproducción.");

// Encodes an 84 by 84 image of one colour as PNG bytes. aboutStates samples the avatar centre and
// compares it to that exact colour, so the image must be uniform.
QByteArray png(QColor colour)
{
    // RGB32 has no alpha channel, so every pixel is opaque and drawn exactly as filled.
    QImage image(84, 84, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds one contributor record as compact JSON. Callers join several with commas inside brackets
// to form the array the service returns.
QByteArray contributor(int id, const QString &login, const QString &avatar, const QString &profile, qint64 count)
{
    const QJsonObject object{{QStringLiteral("id"), id},
                             {QStringLiteral("login"), login},
                             {QStringLiteral("avatar_url"), avatar},
                             {QStringLiteral("html_url"), profile},
                             {QStringLiteral("contributions"), count},
                             {QStringLiteral("type"), QStringLiteral("User")}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// One participant entry. isConnected is always true here; the host and pending flags decide the
// role text and icon the page shows.
QJsonObject person(const QString &id, const QString &name, bool host, bool pending)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("isHost"), host},
                       {QStringLiteral("isPending"), pending},
                       {QStringLiteral("isConnected"), true}};
}

// The host's greeting. It gives this client the id "p2", the id used for the "Mesa" entry in
// togetherStates' room; pending true leaves the store waiting for approval.
QJsonObject welcome(bool pending)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("server_welcome")},
                       {QStringLiteral("participantId"), QStringLiteral("p2")},
                       {QStringLiteral("isPending"), pending}};
}

// A room without songs, so that the player is left alone.
TogetherRoomMessage room(QJsonArray participants = {})
{
    TogetherRoomMessage message;
    message.queue = {};
    // An empty argument keeps the message's own default participants rather than setting an empty
    // list.
    if (!participants.isEmpty())
        message.participants = participants;
    return message;
}

// The items of that name under root in the scene, in drawing order; a repeater's rows are not its QObject
// children, so the scene is searched rather than the object tree.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    // Depth first, each child before its own descendants, so the list follows scene order. root
    // itself is never matched, only items below it.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        // Recurses into every child whether or not it matched, so named items nested inside a
        // named item are found too.
        found += itemsNamed(child, name);
    }
    return found;
}

// Types ASCII text key by key into the window's focused item.
void typeText(QWindow *window, const QString &text)
{
    // Each character is sent as the key of its Latin-1 code, so only text in that range types
    // correctly; the name and link typed here stay within it.
    for (const QChar character : text)
        QTest::keyClick(window, character.toLatin1());
}

} // namespace

// One QtTest class. Its private slots run in order, with init before and cleanup after each test
// function. The test functions share the application, the two fake servers, the clock and the
// record of opened addresses kept in the fields below.
class tst_InfoPages : public QObject
{
    Q_OBJECT

public slots:
    // Where the desktop would be asked to open an address; the test stands in for it.
    void openedByDesktop(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aboutStates_data();
    void aboutStates();
    void onlyWebProfilesOpen();

    void togetherStates_data();
    void togetherStates();
    void participantsAndDividers_data();
    void participantsAndDividers();
    void joinEnabled_data();
    void joinEnabled();
    void openingWritesNothing();
    void typedLinkAndNameJoin();
    void noticeIsClearedHoweverTheAlertCloses_data();
    void noticeIsClearedHoweverTheAlertCloses();

    void updateStates_data();
    void updateStates();

    void backPops();

private:
    // One opened page window. The window is owned here, and page points into its scene; a null
    // page means show could not find or build it.
    struct Shown
    {
        std::unique_ptr<QQuickWindow> window;
        QQuickItem *page = nullptr;

        // The first item of that name below the page, or null when there is none.
        QQuickItem *item(const QString &name) const { return items(name).value(0); }
        QList<QQuickItem *> items(const QString &name) const { return itemsNamed(page, name); }
        // Filters items() to the visible ones; used where a Repeater keeps hidden dividers in the
        // scene.
        QList<QQuickItem *> visibleItems(const QString &name) const
        {
            QList<QQuickItem *> found;
            for (QQuickItem *item : items(name))
                if (item->isVisible())
                    found.append(item);
            return found;
        }
        QString text(const QString &name) const { return item(name) ? item(name)->property("text").toString() : QStringLiteral("<none>"); }
        // False both for a missing item and for a hidden one.
        bool visible(const QString &name) const { return item(name) && item(name)->isVisible(); }
    };

    // Opens pageWindow with the page type substituted, and passes properties as pageProperties,
    // which the StackView hands to the pushed page.
    std::unique_ptr<Shown> show(const QString &type, const QVariantMap &properties = {});
    // These four forward to the shared ScreenFixture, so tests read as they do in other screen
    // tests.
    static void click(QQuickWindow *window, QQuickItem *item) { ScreenFixture::click(window, item); }
    static QColor themeColour(QObject *context, const char *name) { return ScreenFixture::themeColour(context, name); }
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }
    void setScheme(bool dark) const { m_screens.setScheme(dark); }

    // A store over the fake release service, relaunching on the test's clock; `adjust` changes the machine
    // it installs on.
    std::unique_ptr<UpdateStore> makeUpdateStore(const std::function<void(UpdaterSystem &)> &adjust = {});
    // A release 2.0.0 bundled and signed as published ones are, offered by the fake service; made once.
    void offerSignedBundle();
    // Routes a single-release reply to the listing path; delayMs holds the reply back, and
    // message, when given, is added as the release's message.
    void offer(const QString &tag, int delayMs = 0, const std::optional<QString> &message = std::nullopt);

    // The application's own together store, which the page also binds to, so driving it here
    // changes what the page shows.
    VedozAzozuverStore &together() const { return *m_app->together(); }
    // Joins the host's session "s1" through the application's store and waits for the greeting.
    bool joinHost(FakeTogetherHost &host);

    // The contributors service, plain HTTP; its routes persist across tests, so each test that
    // opens the about page routes contributorsPath itself.
    FakeHttpServer m_service;
    // The release service, built in initTestCase only after loopback TLS is trusted; init clears
    // its routes before every test.
    std::unique_ptr<FakeHttpServer> m_releases;
    Http m_updateHttp;
    // Shared with each store's clock lambda, so advancing it here moves the store's time too; it
    // starts at 1000 hours and init adds one hour per test.
    std::shared_ptr<std::chrono::steady_clock::time_point> m_now
        = std::make_shared<std::chrono::steady_clock::time_point>(1000h);
    // Replaced by each makeUpdateStore call, so its recorded waits belong only to the latest
    // store.
    std::shared_ptr<ManualClock> m_alarms;
    // Made on the first offerSignedBundle call together with m_bundle; its public key is what
    // makeUpdateStore gives the Updater, so signed states must call offerSignedBundle before
    // building the store.
    UpdaterFixture::KeyPair m_bundleKey;
    std::optional<UpdaterFixture::Archive> m_bundle;
    // Filled by openedByDesktop and by the update store's open callback; init clears it.
    QList<QUrl> m_opened;
    ScreenFixture m_screens;
    // Not owned here; it refers to the application that m_screens starts and stops.
    ZeduZizuzApp *m_app = nullptr;
};

void tst_InfoPages::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    // Before the contributors variables are set and the application starts, so that none of the
    // steps below runs against anything ScreenFixture::closeServices shuts.
    ScreenFixture::closeServices();
    // Both variables are set before m_screens.start below, so the application started there reads
    // the fake service's origin and this repository.
    qputenv("ZEDUZIZUZ_CONTRIBUTORS_ORIGIN", m_service.origin().toUtf8());
    qputenv("ZEDUZIZUZ_CONTRIBUTORS_REPOSITORY", "dueno/proyecto");
    // Every avatar of the first contributor is served as a dark cyan PNG with no delay, the colour
    // aboutStates samples.
    m_service.route(QStringLiteral("/avatars/ana.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkCyan), 0, false});

    // Client trust in the loopback certificate must be in place before the TLS server is made and
    // before any update store connects to it.
    LoopbackTls::trustInClients();
    m_releases = std::make_unique<FakeHttpServer>(LoopbackTls::serverConfiguration());

    // Starts the application once for the whole run; every test reaches it through m_app.
    m_app = &m_screens.start();

    // Nothing this test opens reaches the desktop.
    for (const char *scheme : {"http", "https", "file", "smb"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openedByDesktop");
}

void tst_InfoPages::cleanupTestCase()
{
    // The handlers name this object, so they are removed before the application is stopped.
    for (const char *scheme : {"http", "https", "file", "smb"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    m_screens.stop();
}

void tst_InfoPages::init()
{
    // Removes the theme, the display name and the last link, so each test starts from first use;
    // openingWritesNothing relies on the last two being absent.
    for (const char *key : {"theme", "togetherDisplayName", "togetherLastLink"})
        m_app->defaults().remove(QLatin1String(key));
    m_service.clearRequests();
    // Release routes are cleared so that a test sees only what it offers; contributor routes are
    // left in place and re-routed per test.
    m_releases->clearRoutes();
    m_releases->clearRequests();
    m_opened.clear();
    *m_now += 1h;
}

void tst_InfoPages::cleanup()
{
    // Ends any session or connection attempt a test left behind, and drops its notice, so the next
    // test starts Idle with no alert pending.
    together().leave();
    together().clearNotice();
}

std::unique_ptr<tst_InfoPages::Shown> tst_InfoPages::show(const QString &type, const QVariantMap &properties)
{
    auto shown = std::make_unique<Shown>();
    // The page is looked up by an objectName equal to its type name. If the window does not open,
    // page stays null and the callers' QVERIFY(shown->page) ends the test.
    shown->window = m_screens.open(pageWindow.arg(type).toUtf8(), {{QStringLiteral("pageProperties"), properties}},
                                   QStringLiteral("PageWindow.qml"));
    if (shown->window)
        shown->page = itemsNamed(shown->window->contentItem(), type).value(0);
    return shown;
}

// --- About ---------------------------------------------------------------------------------------------

void tst_InfoPages::aboutStates_data()
{
    // Ten rows, five states in the dark scheme and then the same five in light, each named "state
    // scheme".
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        for (const char *state : {"loading", "list", "single", "refused", "serverError"})
            QTest::addRow("%s %s", state, scheme) << QString::fromLatin1(state) << dark;
    }
}

void tst_InfoPages::aboutStates()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    setScheme(dark);

    const QString avatar = m_service.origin() + QStringLiteral("/avatars/ana.png");
    // A login wider than its row.
    const QString longLogin = QStringLiteral("caro-fernandez-de-la-torre-montenegro");
    // One contributor for "single"; otherwise three: one with a served avatar, one whose avatar is
    // a file address, and one whose avatar is at an unreachable local port, with a login too long
    // for its row.
    QByteArray body;
    if (state == QLatin1String("single"))
        body = "[" + contributor(1, QStringLiteral("ana"), avatar, QStringLiteral("https://perfiles.test/ana"), 1) + "]";
    else
        body = "[" + contributor(1, QStringLiteral("ana"), avatar, QStringLiteral("https://perfiles.test/ana"), 1) + ","
            + contributor(2, QStringLiteral("beto"), QStringLiteral("file:///etc/passwd"), QStringLiteral("https://perfiles.test/beto"), 1234)
            + "," + contributor(3, longLogin, QStringLiteral("https://127.0.0.1:9/none.png"), QStringLiteral("https://perfiles.test/caro"), 56)
            + "]";
    // The three rows' reply is kept for "list" and "single". "loading" holds it for 60 s, longer
    // than the test runs, so the spinner stays up.
    FakeReply reply = FakeReply::json(body);
    if (state == QLatin1String("loading"))
        reply.delayMs = 60000;
    else if (state == QLatin1String("refused"))
        reply = FakeReply::json("{\"message\":\"API rate limit exceeded\"}", 403);
    else if (state == QLatin1String("serverError"))
        reply = FakeReply::json(body, 500);
    m_service.route(contributorsPath, reply);

    const auto shown = show(QStringLiteral("AboutPage"));
    QVERIFY(shown->page);
    QObject *about = shown->page->findChild<QObject *>(QStringLiteral("aboutController"));
    QVERIFY(about);
    // The page starts its own request when it opens; exactly one is expected.
    SETTLE_COMPARE(m_service.requestsTo(contributorsPath).size(), 1);
    QCOMPARE(m_service.requestsTo(contributorsPath).first().rawQuery, QByteArray("per_page=100"));

    // Rows expected: 3 for list, 1 for single, 0 for loading, refused and serverError.
    const int rows = state == QLatin1String("list") ? 3 : state == QLatin1String("single") ? 1 : 0;
    if (state == QLatin1String("loading")) {
        QVERIFY(about->property("loading").toBool());
    } else {
        // Up to 10 s for the reply to be read and the rows laid out.
        SETTLE_VERIFY_WITH_TIMEOUT(!about->property("loading").toBool(), 10000);
        SETTLE_COMPARE(shown->items(QStringLiteral("contributorLogin")).size(), rows);
    }
    if (rows > 0)
        SETTLE_VERIFY_WITH_TIMEOUT(shown->item(QStringLiteral("contributorAvatar"))->isVisible(), 10000);
    // Saved before the assertions, so a picture exists even when one of them fails.
    save(shown->window.get(), QStringLiteral("AboutPage-%1-%2").arg(state, dark ? "dark" : "light"));

    // The name card, the credits and the licences.
    QCOMPARE(shown->text(QStringLiteral("headerTitle")), QStringLiteral("Acerca de"));
    QCOMPARE(shown->text(QStringLiteral("aboutName")), QStringLiteral("ZeduZizuz"));
    // The version text is built from the application's own version, so it needs no update when the
    // version changes.
    QCOMPARE(shown->text(QStringLiteral("aboutVersion")), QStringLiteral("Versión ") + m_app->appVersion());
    // The dedication is drawn in the theme's orange for the current scheme, read back through the
    // page's context.
    QCOMPARE(shown->item(QStringLiteral("aboutDedication"))->property("color").value<QColor>(),
             themeColour(shown->page, "orange"));
    QQuickItem *licences = shown->item(QStringLiteral("licenceRow"));
    QVERIFY(licences);
    QCOMPARE(licences->findChild<QQuickItem *>(QStringLiteral("rowTitle"))->property("text").toString(), QStringLiteral("Licencias"));
    QCOMPARE(licences->findChild<QQuickItem *>(QStringLiteral("rowDetail"))->property("text").toString(),
             QStringLiteral("Quicksand (OFL) \u00b7 Material Icons (Apache 2.0)"));
    // Neither information row opens anything, so neither draws a chevron.
    for (const QString &name : {QStringLiteral("creditRow"), QStringLiteral("licenceRow")}) {
        QQuickItem *chevron = shown->item(name)->findChild<QQuickItem *>(QStringLiteral("rowChevron"));
        QVERIFY(chevron);
        QVERIFY2(!chevron->isVisible(), qPrintable(name));
    }
    QStringList groups;
    for (QQuickItem *title : shown->items(QStringLiteral("groupTitle")))
        groups << title->property("text").toString();
    // Exactly two groups, in this order, in every state, loading included.
    QCOMPARE(groups, QStringList({QStringLiteral("INFORMACIÓN"), QStringLiteral("CONTRIBUIDORES")}));

    // While loading only the spinner; after it, the rows with a divider between two of them, and no message.
    QCOMPARE(shown->visible(QStringLiteral("contributorSpinner")), state == QLatin1String("loading"));
    const QList<QQuickItem *> logins = shown->items(QStringLiteral("contributorLogin"));
    QCOMPARE(logins.size(), rows);
    QQuickItem *group = shown->item(QStringLiteral("contributorGroup"));
    QCOMPARE(itemsNamed(group, QStringLiteral("contributorCount")).size(), rows);
    // Repeater rows keep their dividers in the scene, so only the visible ones are counted.
    int dividers = 0;
    for (QQuickItem *item : itemsNamed(group, QStringLiteral("contributorDivider")))
        if (item->isVisible())
            ++dividers;
    // One divider between each pair of rows: 3 rows give 2, 1 gives 0, and qMax keeps the empty
    // case at 0 rather than -1.
    QCOMPARE(dividers, qMax(0, rows - 1));
    if (rows > 0) {
        QCOMPARE(logins.first()->property("text").toString(), QStringLiteral("ana"));
        // The singular form for a count of 1; the plural is checked with 1234 below.
        QCOMPARE(shown->items(QStringLiteral("contributorCount")).first()->property("text").toString(),
                 QStringLiteral("1 contribución"));
        // Ana's picture came from the service, cut to a 42 point circle.
        QQuickItem *picture = shown->items(QStringLiteral("contributorAvatar")).first();
        // Centre (21, 21) of the 42 point square lies inside the circle; corner (1, 1) is about 28
        // points from the centre, past the radius of 21, so it shows the background.
        QCOMPARE(picture->size(), QSizeF(42, 42));
        const QImage shot = shown->window->grabWindow();
        QCOMPARE(shot.pixelColor(picture->mapToScene(QPointF(21, 21)).toPoint()), QColor(Qt::darkCyan));
        QVERIFY(shot.pixelColor(picture->mapToScene(QPointF(1, 1)).toPoint()) != QColor(Qt::darkCyan));
    }
    if (rows == 3) {
        QCOMPARE(shown->items(QStringLiteral("contributorCount")).at(1)->property("text").toString(),
                 QStringLiteral("1234 contribuciones"));
        // A picture the desktop would read from a file, and one that does not load: the placeholder.
        QVERIFY(!shown->items(QStringLiteral("contributorAvatar")).at(1)->isVisible());
        QVERIFY(!shown->items(QStringLiteral("contributorAvatar")).at(2)->isVisible());
        // A short login whole, a long one cut to its row.
        const QString whole = CutLabel::problem(logins.at(1), false);
        QVERIFY2(whole.isEmpty(), qPrintable(whole));
        const QString cut = CutLabel::problem(logins.at(2), true);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    // A configured repository keeps its box, even empty; without one there is no box at all.
    QVERIFY(group->isVisible());
    if (state == QLatin1String("refused")) {
        // Swaps in a reader with an empty repository on the live page; the contributor group must
        // then hide.
        about->setProperty("reader", QVariant::fromValue(new ContributorsReader(m_app->http(), m_service.origin(), QString(), about)));
        SETTLE_VERIFY(!group->isVisible());
        save(shown->window.get(), QStringLiteral("AboutPage-noRepository-%1").arg(dark ? "dark" : "light"));
    }
}

void tst_InfoPages::onlyWebProfilesOpen()
{
    // Three profiles: a file address, an SMB share and a web page. Handlers are registered for all
    // three schemes, so any that the page tried to open would appear in m_opened.
    m_service.route(contributorsPath,
                    FakeReply::json("["
                                    + contributor(1, QStringLiteral("archivo"), QStringLiteral("https://127.0.0.1:9/a"),
                                                  QStringLiteral("file:///etc/passwd"), 3)
                                    + ","
                                    + contributor(2, QStringLiteral("red"), QStringLiteral("https://127.0.0.1:9/b"),
                                                  QStringLiteral("smb://servidor/carpeta"), 2)
                                    + ","
                                    + contributor(3, QStringLiteral("web"), QStringLiteral("https://127.0.0.1:9/c"),
                                                  QStringLiteral("https://perfiles.test/web"), 1)
                                    + "]"));
    const auto shown = show(QStringLiteral("AboutPage"));
    QVERIFY(shown->page);
    SETTLE_COMPARE_WITH_TIMEOUT(shown->items(QStringLiteral("contributorLogin")).size(), 3, 10000);
    // Laid out one under another before any is clicked.
    SETTLE_VERIFY(shown->item(QStringLiteral("contributor-web"))->mapToScene({}).y()
                > shown->item(QStringLiteral("contributor-red"))->mapToScene({}).y() + 40);

    click(shown->window.get(), shown->item(QStringLiteral("contributor-archivo")));
    click(shown->window.get(), shown->item(QStringLiteral("contributor-red")));
    // Gives any open request from the first two clicks a chance to arrive before checking that
    // none did.
    QCoreApplication::processEvents();
    QVERIFY2(m_opened.isEmpty(), qPrintable(m_opened.value(0).toString()));
    click(shown->window.get(), shown->item(QStringLiteral("contributor-web")));
    SETTLE_COMPARE(m_opened, QList<QUrl>({QUrl(QStringLiteral("https://perfiles.test/web"))}));
    // The keyboard reaches a row as well: Tab onto it, Space opens the profile.
    QQuickItem *web = shown->item(QStringLiteral("contributor-web"));
    // Tabs at most 20 times until the web row takes focus, so a focus chain that never reaches the
    // row fails instead of looping forever.
    for (int i = 0; i < 20 && !web->hasActiveFocus(); ++i)
        QTest::keyClick(shown->window.get(), Qt::Key_Tab);
    QVERIFY(web->hasActiveFocus());
    QTest::keyClick(shown->window.get(), Qt::Key_Space);
    // Two, because opening the same profile again appends it a second time.
    SETTLE_COMPARE(m_opened.size(), 2);
    // The page stays open.
    QCOMPARE(shown->window->property("depth").toInt(), 2);
    QVERIFY(shown->page->isVisible());
}

// --- Listening together --------------------------------------------------------------------------------

bool tst_InfoPages::joinHost(FakeTogetherHost &host)
{
    // Joins session "s1" with key "k1" under the name "Mesa", following the application's player.
    together().join(host.pipeLink(QStringLiteral("s1"), QStringLiteral("k1")), QStringLiteral("Mesa"), m_app->player());
    // The first text on connection 0 is the client's hello, so its arrival means the connection is
    // up; the result feeds the callers' QVERIFY.
    return host.waitForTexts(0, 1);
}

void tst_InfoPages::togetherStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<StatusKind>("kind");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("form");
    // form says whether the join form shows; roomShown whether a room has arrived and the
    // participant and permission groups show.
    QTest::addColumn<bool>("roomShown");

    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("idle %s", scheme) << "idle" << dark << StatusKind::Idle << "person.2.slash" << "muted"
                                         << "Sin sesión" << "Crea sesión en Android y pega enlace aquí." << true << false;
        QTest::addRow("connecting %s", scheme)
            << "connecting" << dark << StatusKind::Connecting << "antenna.radiowaves.left.and.right" << "orange"
            << "Conectando\u2026" << "Buscando anfitrión en red local." << true << false;
        QTest::addRow("waiting %s", scheme) << "waitingApproval" << dark << StatusKind::WaitingApproval << "hourglass"
                                            << "orange" << "Esperando aprobación" << "Anfitrión debe aceptar este equipo." << false
                                            << false;
        QTest::addRow("joined %s", scheme) << "joined" << dark << StatusKind::Joined << "person.2.fill" << "green"
                                           << "Sesión conectada" << "Cola y reproducción están sincronizadas." << false << true;
        QTest::addRow("error %s", scheme) << "error" << dark << StatusKind::Error << "exclamationmark.triangle.fill" << "red"
                                          << "No se pudo conectar" << kickedText << true << false;
        // A kick after a room arrived: the status turns to Error, but the store still reports a
        // room, so the room's groups stay on the page.
        QTest::addRow("kicked with room %s", scheme)
            << "errorWithRoom" << dark << StatusKind::Error << "exclamationmark.triangle.fill" << "red"
            << "No se pudo conectar" << kickedText << true << true;
    }
}

void tst_InfoPages::togetherStates()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(StatusKind, kind);
    QFETCH(QString, image);
    QFETCH(QString, colour);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, form);
    QFETCH(bool, roomShown);
    setScheme(dark);

    FakeTogetherHost host;
    if (state == QLatin1String("connecting")) {
        // A paused host never answers, so the store stays Connecting for the rest of the test.
        host.pause();
        together().join(host.pipeLink(QStringLiteral("s1"), QStringLiteral("k1")), QStringLiteral("Mesa"), m_app->player());
    } else if (state != QLatin1String("idle")) {
        QVERIFY(joinHost(host));
        host.send(0, welcome(state == QLatin1String("waitingApproval")));
        // Three entries: the host, this client as "p2", and a pending guest whose name contains
        // markup.
        if (roomShown)
            host.send(0, room({person(QStringLiteral("h1"), QStringLiteral("Teléfono de Ana"), true, false),
                               person(QStringLiteral("p2"), QStringLiteral("Mesa"), false, false),
                               person(QStringLiteral("p3"), QStringLiteral("<b>Caro</b>"), false, true)})
                                 .message());
        if (state.startsWith(QLatin1String("error"))) {
            if (roomShown)
                SETTLE_VERIFY(together().hasRoom());
            host.send(0, QJsonObject{{QStringLiteral("type"), QStringLiteral("kick")}});
        }
    }
    // Both are settled before the page opens, so the page is built from a store already in its
    // final state.
    SETTLE_COMPARE(together().statusKind(), kind);
    SETTLE_COMPARE(together().hasRoom(), roomShown);

    const auto shown = show(QStringLiteral("VedozAzozuverPage"));
    QVERIFY(shown->page);
    save(shown->window.get(), QStringLiteral("VedozAzozuverPage-%1-%2").arg(state, dark ? "dark" : "light"));

    QCOMPARE(shown->text(QStringLiteral("headerTitle")), QStringLiteral("Vedoz Azozuver"));
    QCOMPARE(shown->item(QStringLiteral("statusImage"))->property("name").toString(), image);
    QCOMPARE(shown->item(QStringLiteral("statusImage"))->property("color").value<QColor>(),
             themeColour(shown->page, colour.toLatin1().constData()));
    QCOMPARE(shown->text(QStringLiteral("statusTitle")), title);
    QCOMPARE(shown->text(QStringLiteral("statusDetail")), detail);
    QCOMPARE(shown->item(QStringLiteral("statusDetail"))->property("color").value<QColor>(),
             themeColour(shown->page, kind == StatusKind::Error ? "red" : "muted"));

    // The form while not in a session; leaving while in one or on the way to one; the room's groups while
    // there is a room.
    QCOMPARE(shown->visible(QStringLiteral("joinGroup")), form);
    // Leaving is offered whenever the form is hidden, and also while connecting, when both show:
    // idle and error hide it, while connecting, waiting and joined show it.
    QCOMPARE(shown->visible(QStringLiteral("leaveButton")), !form || kind == StatusKind::Connecting);
    QCOMPARE(shown->visible(QStringLiteral("participantGroup")), roomShown);
    QCOMPARE(shown->visible(QStringLiteral("permissionGroup")), roomShown);
    QStringList groups;
    for (QQuickItem *group : shown->items(QStringLiteral("groupTitle")))
        if (group->isVisible())
            groups << group->property("text").toString();
    // Group titles in page order: status always, then the form's group, then the two room groups.
    QStringList expected{QStringLiteral("ESTADO")};
    if (form)
        expected << QStringLiteral("UNIRSE A UNA SESIÓN");
    if (roomShown)
        expected << QStringLiteral("PARTICIPANTES") << QStringLiteral("PERMISOS DEL ANFITRIÓN");
    QCOMPARE(groups, expected);
    if (form) {
        QCOMPARE(shown->text(QStringLiteral("joinButton")), kind == StatusKind::Connecting ? QStringLiteral("Conectando\u2026")
                                                                                           : QStringLiteral("Unirse"));
        // Nothing stored: no link, so no joining, whatever the status.
        QVERIFY(!shown->item(QStringLiteral("joinButton"))->isEnabled());
        // Disabled it still reads (a faded orange was 1.75:1), in the page's brand face.
        const double disabled = ScreenFixture::strongestContrast(shown->window->grabWindow(), shown->item(QStringLiteral("joinButton")));
        // The disabled button's strongest contrast against the grabbed window must reach 3:1.
        QVERIFY2(disabled >= 3, qPrintable(QString::number(disabled)));
        const QFont joinFont = shown->item(QStringLiteral("joinButton"))->property("font").value<QFont>();
        QCOMPARE(joinFont.family(), FennTheme::fennBody().family());
        QCOMPARE(joinFont.pixelSize(), FennTheme::fennBody().pixelSize());
        QCOMPARE(shown->text(QStringLiteral("joinHint")),
                 QStringLiteral("Pega enlace creado por ZeduZizuz Android. Ambos equipos deben usar misma red Wi\u2011Fi."));
        const QFont linkFont = shown->item(QStringLiteral("linkEditor"))->property("font").value<QFont>();
        // The link editor uses a fixed-pitch font and is at least 78 points tall.
        QVERIFY(QFontInfo(linkFont).fixedPitch());
        QVERIFY(shown->item(QStringLiteral("linkEditor"))->height() >= 78);
        // The empty field still shows where it is on the light card: its outline at 3:1 at least.
        if (!dark) {
            const double outline = ScreenFixture::strongestContrast(shown->window->grabWindow(), shown->item(QStringLiteral("linkEditor")));
            QVERIFY2(outline >= 3, qPrintable(QString::number(outline)));
        }
    }
    if (roomShown) {
        QStringList names;
        QStringList roles;
        QStringList images;
        for (QQuickItem *name : shown->items(QStringLiteral("participantName")))
            names << name->property("text").toString();
        for (QQuickItem *role : shown->items(QStringLiteral("participantRole")))
            roles << role->property("text").toString();
        for (QQuickItem *symbol : shown->items(QStringLiteral("participantImage")))
            images << symbol->property("name").toString();
        QCOMPARE(names, QStringList({QStringLiteral("Teléfono de Ana"), QStringLiteral("Mesa"), QStringLiteral("<b>Caro</b>")}));
        // Roles follow the flags: the host, a connected guest, and a pending guest.
        QCOMPARE(roles, QStringList({QStringLiteral("Anfitrión"), QStringLiteral("Invitado"), QStringLiteral("Pendiente")}));
        QCOMPARE(images, QStringList({QStringLiteral("crown.fill"), QStringLiteral("person.fill"), QStringLiteral("person.fill")}));
        // The host's name is text, not markup.
        QCOMPARE(shown->items(QStringLiteral("participantName")).at(2)->property("textFormat").toInt(), int(Qt::PlainText));
        QStringList permissions;
        for (QQuickItem *text : shown->items(QStringLiteral("permissionText")))
            permissions << text->property("text").toString();
        // With the room message's default permissions the page reads control allowed and adding
        // refused, with the matching two icons below.
        QCOMPARE(permissions, QStringList({QStringLiteral("Puedes controlar reproducción"), QStringLiteral("No puedes agregar canciones")}));
        QStringList permissionImages;
        for (QQuickItem *symbol : shown->items(QStringLiteral("permissionImage")))
            permissionImages << symbol->property("name").toString();
        QCOMPARE(permissionImages, QStringList({QStringLiteral("checkmark.circle.fill"), QStringLiteral("lock.fill")}));
    }
    if (state == QLatin1String("connecting")) {
        // A host that never answers does not hold the user: leaving gives the opening up.
        click(shown->window.get(), shown->item(QStringLiteral("leaveButton")));
        SETTLE_COMPARE(together().statusKind(), StatusKind::Idle);
        SETTLE_VERIFY(!shown->visible(QStringLiteral("leaveButton")));
        QCOMPARE(shown->text(QStringLiteral("statusTitle")), QStringLiteral("Sin sesión"));
        QCOMPARE(shown->text(QStringLiteral("joinButton")), QStringLiteral("Unirse"));
    }
    if (state == QLatin1String("joined")) {
        // Leaving ends the session and brings the form back.
        click(shown->window.get(), shown->item(QStringLiteral("leaveButton")));
        SETTLE_COMPARE(together().statusKind(), StatusKind::Idle);
        // The host sees connection 0 end, so leaving also closes the socket.
        QVERIFY(host.waitForEnd(0));
        SETTLE_VERIFY(shown->visible(QStringLiteral("joinGroup")));
        QVERIFY(!shown->visible(QStringLiteral("participantGroup")));
        QCOMPARE(shown->text(QStringLiteral("statusTitle")), QStringLiteral("Sin sesión"));
    }
}

void tst_InfoPages::participantsAndDividers_data()
{
    QTest::addColumn<QJsonArray>("participants");
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("addTracks");

    // A host alone: one row, no dividers, and neither permission granted.
    QTest::newRow("host alone") << QJsonArray{person(QStringLiteral("h1"), QStringLiteral("Ana"), true, false)}
                                << QStringList{QStringLiteral("Anfitrión")} << QStringList{QStringLiteral("crown.fill")} << false
                                << false;
    // A pending host still reads as pending, but keeps the crown; the role follows the pending
    // flag and the icon the host flag. The middle name is too long for its row.
    QTest::newRow("pending host, guest, pending guest")
        << QJsonArray{person(QStringLiteral("h1"), QStringLiteral("Ana"), true, true),
                      person(QStringLiteral("p2"), QStringLiteral("Beto Alejandro Fernández de la Torre y Montenegro"), false, false),
                      person(QStringLiteral("p3"), QStringLiteral("Caro"), false, true)}
        << QStringList{QStringLiteral("Pendiente"), QStringLiteral("Invitado"), QStringLiteral("Pendiente")}
        << QStringList{QStringLiteral("crown.fill"), QStringLiteral("person.fill"), QStringLiteral("person.fill")} << true << true;
}

void tst_InfoPages::participantsAndDividers()
{
    QFETCH(QJsonArray, participants);
    QFETCH(QStringList, roles);
    QFETCH(QStringList, images);
    QFETCH(bool, control);
    QFETCH(bool, addTracks);

    FakeTogetherHost host;
    QVERIFY(joinHost(host));
    host.send(0, welcome(false));
    TogetherRoomMessage message = room(participants);
    // The first room carries the opposite permissions, so the page must follow a later change
    // rather than only its first state.
    message.allowControl = !control;
    message.allowAddTracks = !addTracks;
    host.send(0, message.message());
    SETTLE_VERIFY(together().hasRoom());

    const auto shown = show(QStringLiteral("VedozAzozuverPage"));
    QVERIFY(shown->page);
    // The host changes its permissions while the page is open.
    message.allowControl = control;
    message.allowAddTracks = addTracks;
    host.send(0, message.message());
    SETTLE_COMPARE(together().allowGuestsToAddTracks(), addTracks);

    QStringList shownRoles;
    QStringList shownImages;
    for (QQuickItem *role : shown->items(QStringLiteral("participantRole")))
        shownRoles << role->property("text").toString();
    for (QQuickItem *symbol : shown->items(QStringLiteral("participantImage")))
        shownImages << symbol->property("name").toString();
    QCOMPARE(shownRoles, roles);
    QCOMPARE(shownImages, images);
    // One divider between each pair of rows: 1 row gives 0, 3 give 2.
    QCOMPARE(shown->visibleItems(QStringLiteral("participantDivider")).size(), roles.size() - 1);

    QStringList permissions;
    for (QQuickItem *text : shown->items(QStringLiteral("permissionText")))
        permissions << text->property("text").toString();
    QCOMPARE(permissions, QStringList({control ? QStringLiteral("Puedes controlar reproducción")
                                               : QStringLiteral("Solo anfitrión controla reproducción"),
                                       addTracks ? QStringLiteral("Puedes agregar canciones")
                                                 : QStringLiteral("No puedes agregar canciones")}));
    // Short names whole, a long one cut to its row.
    const QList<QQuickItem *> names = shown->items(QStringLiteral("participantName"));
    QCOMPARE(names.size(), roles.size());
    for (QQuickItem *name : names) {
        // Only the long middle name in the three-row case is expected to be cut; every other name
        // must fit whole.
        const QString problem = CutLabel::problem(name, roles.size() == 3 && name == names.at(1));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    if (roles.size() == 3) {
        for (const bool dark : {true, false}) {
            // The scheme changes with the page open, so the page must re-theme in place before the
            // picture is grabbed.
            setScheme(dark);
            // Every permission and every name readable on its card.
            const QImage picture = shown->window->grabWindow();
            for (QQuickItem *text : shown->items(QStringLiteral("permissionText")) + names) {
                const double contrast = ScreenFixture::strongestContrast(picture, text);
                // 4.5:1 for every permission and name, checked in both schemes.
                QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            }
            save(shown->window.get(), QStringLiteral("VedozAzozuverPage-permissions-") + (dark ? "dark" : "light"));
        }
    }
}

void tst_InfoPages::joinEnabled_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("blank") << QStringLiteral(" \n ") << false << false;
    // The bar form needs four fields; an empty key in the fourth field disables joining.
    QTest::newRow("pipe form") << QStringLiteral("10.0.0.5|8765|s|k") << false << true;
    QTest::newRow("pipe form without key") << QStringLiteral("10.0.0.5|8765|s|") << false << false;
    // The link form needs its session field; without it joining stays disabled.
    QTest::newRow("link") << QStringLiteral("zeduzizuz://together?host=h&port=8765&sid=s&key=k") << false << true;
    QTest::newRow("link without session") << QStringLiteral("zeduzizuz://together?host=h&port=8765&key=k") << false << false;
    // A valid link while an attempt is already under way is still disabled.
    QTest::newRow("good link while connecting") << QStringLiteral("10.0.0.5|8765|s|k") << true << false;
}

void tst_InfoPages::joinEnabled()
{
    QFETCH(QString, link);
    QFETCH(bool, connecting);
    QFETCH(bool, enabled);
    FakeTogetherHost host;
    if (connecting) {
        host.pause();
        // An empty name is enough to start a connect to a paused host; the status is Connecting at
        // once, without settling.
        together().join(host.pipeLink(QStringLiteral("s1"), QStringLiteral("k1")), QString(), m_app->player());
        QCOMPARE(together().statusKind(), StatusKind::Connecting);
    }
    // Stored before the page opens, so the editor starts from it as if left by an earlier use.
    m_app->defaults().setString(QStringLiteral("togetherLastLink"), link);
    const auto shown = show(QStringLiteral("VedozAzozuverPage"));
    QVERIFY(shown->page);
    QCOMPARE(shown->text(QStringLiteral("linkEditor")), link);
    QCOMPARE(shown->item(QStringLiteral("joinButton"))->isEnabled(), enabled);
    QCOMPARE(shown->text(QStringLiteral("joinButton")), connecting ? QStringLiteral("Conectando\u2026") : QStringLiteral("Unirse"));
    // Pressing a disabled button does nothing.
    const int connections = int(host.connectionCount());
    click(shown->window.get(), shown->item(QStringLiteral("joinButton")));
    if (!enabled) {
        QCOMPARE(together().statusKind(), connecting ? StatusKind::Connecting : StatusKind::Idle);
        QCOMPARE(int(host.connectionCount()), connections);
    }
}

void tst_InfoPages::openingWritesNothing()
{
    const auto shown = show(QStringLiteral("VedozAzozuverPage"));
    QVERIFY(shown->page);
    // The name field offers the computer's name; the link editor is empty, so joining is not offered.
    const QString offered = shown->text(QStringLiteral("displayNameField"));
    QVERIFY(!offered.isEmpty());
    // The field offers the settings' display name, yet the defaults hold no such key, so showing
    // it stores nothing.
    QCOMPARE(offered, m_app->settings()->property("togetherDisplayName").toString());
    QCOMPARE(shown->text(QStringLiteral("linkEditor")), QString());
    QVERIFY(!shown->item(QStringLiteral("joinButton"))->isEnabled());
    save(shown->window.get(), QStringLiteral("VedozAzozuverPage-firstUse-dark"));

    QVERIFY(!m_app->defaults().contains(QStringLiteral("togetherDisplayName")));
    QVERIFY(!m_app->defaults().contains(QStringLiteral("togetherLastLink")));
    QCOMPARE(together().statusKind(), StatusKind::Idle);
}

void tst_InfoPages::typedLinkAndNameJoin()
{
    FakeTogetherHost host;
    const auto shown = show(QStringLiteral("VedozAzozuverPage"));
    QVERIFY(shown->page);
    QQuickWindow *window = shown->window.get();
    QQuickItem *join = shown->item(QStringLiteral("joinButton"));
    QVERIFY(!join->isEnabled());

    // A name typed in place of the offered one is stored as typed, blanks and all.
    click(window, shown->item(QStringLiteral("displayNameField")));
    // Ctrl+A selects the offered name, so the typed text replaces it rather than being appended.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    typeText(window, QStringLiteral(" Mesa de Ana "));
    // Kept untrimmed, leading and trailing blanks included.
    SETTLE_COMPARE(m_app->defaults().stringValue(QStringLiteral("togetherDisplayName")), QStringLiteral(" Mesa de Ana "));

    // Half a link is not enough; the whole one enables joining at once.
    const QString link = host.pipeLink(QStringLiteral("s1"), QStringLiteral("k1"));
    click(window, shown->item(QStringLiteral("linkEditor")));
    // All but the last three characters of the link; each keystroke is stored at once, so the
    // stored value is compared without settling.
    typeText(window, link.left(link.size() - 3));
    QCOMPARE(m_app->defaults().stringValue(QStringLiteral("togetherLastLink")), link.left(link.size() - 3));
    QVERIFY(!join->isEnabled());
    typeText(window, link.right(3));
    QCOMPARE(m_app->defaults().stringValue(QStringLiteral("togetherLastLink")), link);
    QVERIFY(join->isEnabled());
    // This test sets no scheme, so the picture's name comes from the current background's
    // lightness: below 128 is dark.
    save(window, QStringLiteral("VedozAzozuverPage-linkTyped-") + (themeColour(shown->page, "background").lightness() < 128 ? "dark" : "light"));

    click(window, join);
    QVERIFY(host.waitForTexts(0, 1));
    // The first message is the hello; it carries the key from the link and the untrimmed name.
    const QJsonObject hello = host.connection(0).messages().first();
    QCOMPARE(hello.value(QStringLiteral("type")).toString(), QStringLiteral("client_hello"));
    QCOMPARE(hello.value(QStringLiteral("sessionKey")).toString(), QStringLiteral("k1"));
    QCOMPARE(hello.value(QStringLiteral("displayName")).toString(), QStringLiteral(" Mesa de Ana "));
    // Once the attempt starts the button reads as connecting and cannot be pressed again.
    SETTLE_COMPARE(shown->text(QStringLiteral("joinButton")), QStringLiteral("Conectando\u2026"));
    QVERIFY(!join->isEnabled());

    // The application's player is the one that follows: the host's refusal of its commands reaches the page.
    host.send(0, welcome(false));
    TogetherRoomMessage message = room();
    // Control forbidden, so the player's next command below is refused and a notice is raised.
    message.allowControl = false;
    host.send(0, message.message());
    SETTLE_COMPARE(together().statusKind(), StatusKind::Joined);
    SETTLE_VERIFY(!shown->visible(QStringLiteral("joinGroup")));
    // Goes through the application's player, so this checks that the joined store follows that
    // same player.
    m_app->player()->next();
    SETTLE_COMPARE(together().noticeText(), refusedControlText);
    QObject *alert = shown->page->findChild<QObject *>(QStringLiteral("noticeAlert"));
    QVERIFY(alert);
    SETTLE_VERIFY(alert->property("opened").toBool());
}

void tst_InfoPages::noticeIsClearedHoweverTheAlertCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Entendido") << QStringLiteral("button");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("the page goes") << QStringLiteral("page");
}

void tst_InfoPages::noticeIsClearedHoweverTheAlertCloses()
{
    QFETCH(QString, how);
    FakeTogetherHost host;
    QVERIFY(joinHost(host));
    host.send(0, welcome(false));
    TogetherRoomMessage message = room();
    message.allowControl = false;
    host.send(0, message.message());
    SETTLE_VERIFY(together().hasRoom());

    auto shown = show(QStringLiteral("VedozAzozuverPage"));
    QVERIFY(shown->page);
    QObject *alert = shown->page->findChild<QObject *>(QStringLiteral("noticeAlert"));
    QVERIFY(alert);
    // The alert exists with the page but stays hidden until there is a notice.
    QVERIFY(!alert->property("visible").toBool());

    // A seek the host forbids; handleControl returns true, and the store raises the refusal
    // notice.
    QVERIFY(together().handleControl(TransportCommand::seek(30)));
    SETTLE_VERIFY(alert->property("opened").toBool());
    QCOMPARE(alert->property("title").toString(), QStringLiteral("Vedoz Azozuver"));
    QCOMPARE(alert->property("message").toString(), refusedControlText);
    if (how == QLatin1String("button")) {
        for (const bool dark : {true, false}) {
            setScheme(dark);
            // Keeps the last match in scene order found from the window's content item.
            QQuickItem *message = nullptr;
            for (QQuickItem *item : itemsNamed(shown->window->contentItem(), QStringLiteral("alertMessage")))
                message = item;
            QVERIFY(message);
            QCOMPARE(message->property("text").toString(), refusedControlText);
            const double contrast = ScreenFixture::strongestContrast(shown->window->grabWindow(), message);
            QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            save(shown->window.get(), QStringLiteral("VedozAzozuverPage-notice-") + (dark ? "dark" : "light"));
        }
    }

    if (how == QLatin1String("button")) {
        QQuickItem *understood = nullptr;
        for (QQuickItem *item : itemsNamed(shown->window->contentItem(), QStringLiteral("alertButton0")))
            understood = item;
        QVERIFY(understood);
        QCOMPARE(understood->property("text").toString(), QStringLiteral("Entendido"));
        click(shown->window.get(), understood);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(shown->window.get(), Qt::Key_Escape);
    } else {
        // Destroying the window closes the alert with the page; the notice must be cleared by that
        // as well.
        shown.reset();
    }
    SETTLE_VERIFY(!together().hasNotice());
    // Only with the page still open: the alert hides, and a second refusal opens it again.
    if (shown) {
        SETTLE_VERIFY(!alert->property("visible").toBool());
        // A later notice shows again, once.
        QVERIFY(together().handleControl(TransportCommand::seek(40)));
        SETTLE_VERIFY(alert->property("opened").toBool());
    }
}

// --- Updates -------------------------------------------------------------------------------------------

std::unique_ptr<UpdateStore> tst_InfoPages::makeUpdateStore(const std::function<void(UpdaterSystem &)> &adjust)
{
    // Starts from the real system, then changes only what would reach the machine outside the
    // test.
    UpdaterSystem system = UpdaterSystem::real();
    // The default configuration, which includes the loopback trust added in initTestCase, so the
    // store can reach m_releases.
    system.tls = QSslConfiguration::defaultConfiguration();
    // Starting a process always reports failure and quitting does nothing, so a finished install
    // never relaunches or ends the test run.
    system.startDetached = [](const QString &, const QStringList &, const QProcessEnvironment &) { return false; };
    system.quit = [] {};
    // Applied after the defaults above, so a test can override any of them, as updateStates does
    // with isWritable.
    if (adjust)
        adjust(system);
    // The lambda holds its own copy of the shared pointer, so the clock stays valid as long as the
    // store lives.
    auto now = m_now;
    // A fresh clock per store, so waits() lists only the delays that this store asked for.
    m_alarms = std::make_shared<ManualClock>();
    return std::make_unique<UpdateStore>(
        Updater(m_updateHttp, m_releases->origin(), m_bundleKey.publicKey, system), m_app->defaults(), m_app->appVersion(),
        [now] { return *now; },
        [this](const QUrl &url) {
            m_opened.append(url);
            return true;
        },
        nullptr, m_alarms);
}

void tst_InfoPages::offerSignedBundle()
{
    // Keys, a program tree and a signed 2.0.0 release are made once per run under the isolated
    // root; later calls only route the saved archive.
    if (!m_bundle) {
        const QString scratch = IsolatedEnvironment::current().root() + QStringLiteral("/bundle");
        m_bundleKey = UpdaterFixture::makeKeys(scratch, QStringLiteral("release"));
        const QString tree = UpdaterFixture::makeProgramTree(scratch + QStringLiteral("/tree"), scratch + QStringLiteral("/started"));
        m_bundle = UpdaterFixture::makeRelease(tree, QStringLiteral("2.0.0"), m_bundleKey.secretKeyPath, scratch);
    }
    QFile archive(m_bundle->path);
    // A failure returns only from this helper, so updateStates checks QTest::currentTestFailed
    // right after calling it.
    QVERIFY(archive.open(QIODevice::ReadOnly));
    m_releases->route(releaseFilePath, {200, {}, archive.readAll(), 0, false});
    // The listing names v2.0.0, the archive's address on m_releases, and the archive's real
    // digest.
    m_releases->route(releasesPath, FakeReply::json(UpdaterFixture::releaseJson(
                                        QStringLiteral("v2.0.0"), m_releases->origin() + releaseFilePath, m_bundle->sha256)));
}

void tst_InfoPages::offer(const QString &tag, int delayMs, const std::optional<QString> &message)
{
    QJsonObject release{{QStringLiteral("tag_name"), tag},
                        {QStringLiteral("download_url"), m_releases->origin() + releaseFilePath},
                        {QStringLiteral("sha256"), QString(64, QLatin1Char('0'))}};
    // The message key is added only when one is given; emptyMessage passes an empty string, and
    // the store then shows an empty message.
    if (message)
        release.insert(QStringLiteral("message"), *message);
    FakeReply reply = FakeReply::json(QJsonDocument(release).toJson(QJsonDocument::Compact));
    // A delay of 60000 keeps the check pending for the "checking" state.
    reply.delayMs = delayMs;
    m_releases->route(releasesPath, reply);
}

void tst_InfoPages::updateStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        // 13 states in each scheme, 26 rows in all.
        for (const char *state : {"initial", "checking", "offered", "downloading", "upToDate", "checkFailed", "downloadFailed",
                                  "unverified", "noChannel", "emptyMessage", "installing", "installed", "manualInstall"})
            QTest::addRow("%s %s", state, scheme) << QString::fromLatin1(state) << dark;
    }
}

void tst_InfoPages::updateStates()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    setScheme(dark);

    // A signed release installs into a home of its own; the installation's check of its destination is held
    // until the picture is taken, or refused.
    const bool signedRelease = state == QLatin1String("installing") || state == QLatin1String("installed")
                               || state == QLatin1String("manualInstall");
    // A gate the installing state's writability check waits on; the shared future can be copied
    // into the lambda below.
    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> opened = gate->get_future().share();
    if (signedRelease) {
        // Empties the install and download folders under the isolated home, so the manifest and
        // archive checked below come from this run.
        QVERIFY(QDir(QDir::homePath() + QStringLiteral("/Applications")).removeRecursively());
        QVERIFY(QDir(QDir::homePath() + QStringLiteral("/Downloads")).removeRecursively());
        offerSignedBundle();
        if (QTest::currentTestFailed())
            return;
    }
    // Whatever happens, the installation's worker is not left waiting.
    const auto openGate = qScopeGuard([gate] {
        try {
            gate->set_value();
        } catch (const std::future_error &) {
        }
    });
    const auto store = makeUpdateStore([&](UpdaterSystem &system) {
        if (state == QLatin1String("installing"))
            system.isWritable = [opened, writable = system.isWritable](const QString &folder) {
                opened.wait();
                return writable(folder);
            };
        if (state == QLatin1String("manualInstall"))
            system.isWritable = [](const QString &) { return false; };
    });
    // The store is declared before shown, so the window and page are destroyed before the store
    // they bind to.
    const auto shown = show(QStringLiteral("UpdatePage"), {{QStringLiteral("updates"), QVariant::fromValue(store.get())}});
    QVERIFY(shown->page);
    QQuickItem *check = shown->item(QStringLiteral("checkButton"));
    QQuickItem *update = shown->item(QStringLiteral("updateButton"));

    if (state == QLatin1String("checking")) {
        // A 60 s delay holds the check in progress for the rest of the test.
        offer(QStringLiteral("v2.0.0"), 60000);
        click(shown->window.get(), check);
        SETTLE_VERIFY(store->checking());
        SETTLE_COMPARE(m_releases->requestsTo(releasesPath).size(), 1);
    } else if (state == QLatin1String("checkFailed")) {
        // A server error ends the check with the failure message.
        m_releases->route(releasesPath, {500, {}, QByteArray(), 0, false});
        click(shown->window.get(), check);
        SETTLE_VERIFY_WITH_TIMEOUT(!store->checking() && m_releases->requestsTo(releasesPath).size() == 1, 10000);
    } else if (state == QLatin1String("noChannel")) {
        // No release published yet.
        m_releases->route(releasesPath, {404, {}, QByteArray(), 0, false});
        click(shown->window.get(), check);
        SETTLE_VERIFY_WITH_TIMEOUT(!store->checking() && m_releases->requestsTo(releasesPath).size() == 1, 10000);
    } else if (signedRelease) {
        if (state == QLatin1String("manualInstall"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^update installation failed: \"installationFailed\"$")));
        click(shown->window.get(), check);
        SETTLE_VERIFY_WITH_TIMEOUT(store->hasLatest(), 10000);
        click(shown->window.get(), update);
        const QString reached = state == QLatin1String("installing") ? verifiedText
                                : state == QLatin1String("installed") ? installedText
                                                                      : manualText;
        // Up to 30 s, since the real archive is downloaded, verified and unpacked.
        SETTLE_COMPARE_WITH_TIMEOUT(store->message(), reached, 30000);
        if (state == QLatin1String("installed"))
            SETTLE_COMPARE(m_alarms->waits(), QList<std::chrono::nanoseconds>{UpdateStore::relaunchDelay});
        // The store still counts as downloading while it installs or relaunches; only the manual
        // path ends that.
        QCOMPARE(store->downloading(), state != QLatin1String("manualInstall"));
    } else if (state != QLatin1String("initial")) {
        // upToDate offers the running version, every other state v2.0.0; emptyMessage also sends
        // an empty message.
        offer(state == QLatin1String("upToDate") ? m_app->appVersion() : QStringLiteral("v2.0.0"), 0,
              state == QLatin1String("emptyMessage") ? std::optional<QString>(QString()) : std::nullopt);
        click(shown->window.get(), check);
        SETTLE_VERIFY_WITH_TIMEOUT(!store->checking() && m_releases->requestsTo(releasesPath).size() == 1, 10000);
        if (state == QLatin1String("downloading")) {
            // 4096 bytes held back for 60 s, so the download is still running at the picture.
            m_releases->route(releaseFilePath, {200, {}, QByteArray(4096, 'x'), 60000, false});
            click(shown->window.get(), update);
            SETTLE_VERIFY(store->downloading());
        }
        // A download the server refuses, and one whose digest is not the release's.
        if (state == QLatin1String("downloadFailed") || state == QLatin1String("unverified")) {
            // 4096 bytes that are not the offered release fail verification; a 500 fails the
            // download itself.
            m_releases->route(releaseFilePath, state == QLatin1String("unverified") ? FakeReply{200, {}, QByteArray(4096, 'x'), 0, false}
                                                                                    : FakeReply{500, {}, QByteArray(), 0, false});
            click(shown->window.get(), update);
            SETTLE_VERIFY_WITH_TIMEOUT(m_releases->requestsTo(releaseFilePath).size() == 1 && !store->downloading(), 10000);
        }
    }
    save(shown->window.get(), QStringLiteral("UpdatePage-%1-%2").arg(state, dark ? "dark" : "light"));

    QCOMPARE(shown->text(QStringLiteral("headerTitle")), QStringLiteral("Actualizaciones"));
    QCOMPARE(shown->items(QStringLiteral("groupTitle")).first()->property("text").toString(), QStringLiteral("ZEDUZIZUZ"));
    QCOMPARE(shown->text(QStringLiteral("updateVersion")), QStringLiteral("Versión ") + m_app->appVersion());
    QCOMPARE(shown->text(QStringLiteral("updateMessage")), store->message());
    QCOMPARE(shown->item(QStringLiteral("updateMessage"))->property("color").value<QColor>(), themeColour(shown->page, "muted"));
    if (state == QLatin1String("initial"))
        QCOMPARE(store->message(), initialUpdateText);
    if (state == QLatin1String("upToDate"))
        QCOMPARE(store->message(), QStringLiteral("Tienes la versión más reciente."));
    if (state == QLatin1String("checkFailed"))
        QCOMPARE(store->message(), QStringLiteral("No se pudo comprobar la actualización."));
    if (state == QLatin1String("downloadFailed"))
        QCOMPARE(store->message(), QStringLiteral("No se pudo descargar la actualización."));
    if (state == QLatin1String("unverified"))
        QCOMPARE(store->message(), QStringLiteral("La descarga no pasó la verificación de seguridad."));
    if (state == QLatin1String("noChannel"))
        QCOMPARE(store->message(), QStringLiteral("Canal de actualizaciones para Linux aún no está publicado."));
    // The verified archive is kept for the user and handed to the desktop only when it could not be put in place.
    const QString archive = QDir::homePath() + QStringLiteral("/Downloads/ZeduZizuz-2.0.0.tar.gz");
    if (signedRelease) {
        QVERIFY(QFileInfo::exists(archive));
        // Only the manual path hands the kept archive to the desktop, as a local file address.
        QCOMPARE(m_opened, state == QLatin1String("manualInstall") ? QList<QUrl>{QUrl::fromLocalFile(archive)} : QList<QUrl>{});
    }
    // An empty message takes no line: the check button follows the version at the group's spacing.
    QCOMPARE(shown->item(QStringLiteral("updateMessageScroller"))->isVisible(), state != QLatin1String("emptyMessage"));
    if (state == QLatin1String("emptyMessage")) {
        QCOMPARE(store->message(), QString());
        QQuickItem *version = shown->item(QStringLiteral("updateVersion"));
        // Distance from the version text's bottom to the check button's top, at most 20 points
        // with no message line.
        const qreal gap = check->mapToScene(QPointF(0, 0)).y() - version->mapToScene(QPointF(0, version->height())).y();
        QVERIFY2(gap <= 20, qPrintable(QString::number(gap)));
    }

    const bool checking = state == QLatin1String("checking");
    QCOMPARE(check->property("text").toString(), checking ? QStringLiteral("Buscando\u2026") : QStringLiteral("Buscar actualización"));
    // Disabled while a check runs, enabled in every other state.
    QCOMPARE(check->isEnabled(), !checking);
    const bool busy = state == QLatin1String("downloading") || state == QLatin1String("installing")
                      || state == QLatin1String("installed");
    // The update button shows whenever a newer release is known: e.g. offered, downloadFailed and
    // unverified show it, while initial, upToDate, checkFailed and noChannel hide it.
    const bool offered = busy || signedRelease || state == QLatin1String("offered") || state == QLatin1String("emptyMessage")
                         || state == QLatin1String("downloadFailed") || state == QLatin1String("unverified");
    QCOMPARE(update->isVisible(), offered);
    if (offered) {
        const bool downloading = busy;
        QCOMPARE(update->property("text").toString(),
                 downloading ? QStringLiteral("Actualizando\u2026") : QStringLiteral("Actualizar a ZeduZizuz 2.0.0"));
        QCOMPARE(update->isEnabled(), !downloading);
        // Readable on its own tint in either scheme: 4.5:1 at least, 3:1 while it cannot be pressed.
        const double text = ScreenFixture::strongestContrast(shown->window->grabWindow(),
                                                             update->property("contentItem").value<QQuickItem *>());
        // 4.5:1 while it can be pressed, 3:1 while busy and disabled.
        QVERIFY2(text >= (downloading ? 3 : 4.5), qPrintable(QString::number(text)));
    }
    // The buttons in the page's brand face, as its other texts; disabled, still readable.
    for (QQuickItem *button : {check, update}) {
        const QFont font = button->property("font").value<QFont>();
        QCOMPARE(font.family(), FennTheme::fennBody().family());
        QCOMPARE(font.pixelSize(), FennTheme::fennBody().pixelSize());
    }
    if (checking) {
        const double text = ScreenFixture::strongestContrast(shown->window->grabWindow(), check);
        QVERIFY2(text >= 3, qPrintable(QString::number(text)));
    }
    // A check button that cannot act lets a press through to nothing.
    if (checking) {
        click(shown->window.get(), check);
        // Still one request: the press on the disabled button started no new check.
        QCOMPARE(m_releases->requestsTo(releasesPath).size(), 1);
    }
    // The held installation goes on to put the new version in place, as the one not held did.
    if (state == QLatin1String("installing")) {
        // Releases the held install, which must then finish like the unheld one.
        gate->set_value();
        SETTLE_COMPARE_WITH_TIMEOUT(store->message(), installedText, 30000);
    }
    if (state == QLatin1String("installing") || state == QLatin1String("installed")) {
        // The installed bundle's manifest must name 2.0.0, after both the held and the unheld
        // install.
        QFile manifest(QDir::homePath() + QStringLiteral("/Applications/ZeduZizuz.app/bundle.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(manifest.readAll()).object().value(QStringLiteral("version")).toString(),
                 QStringLiteral("2.0.0"));
    }
}

// --- All three -----------------------------------------------------------------------------------------

void tst_InfoPages::backPops()
{
    // Each page is pushed over the StackView's empty item at depth 2, and its back button must pop
    // it to depth 1.
    for (const char *type : {"AboutPage", "VedozAzozuverPage", "UpdatePage"}) {
        const auto shown = show(QLatin1String(type));
        QVERIFY2(shown->page, type);
        QCOMPARE(shown->window->property("depth").toInt(), 2);
        click(shown->window.get(), shown->item(QStringLiteral("backButton")));
        SETTLE_COMPARE(shown->window->property("depth").toInt(), 1);
    }
    // Leaving the together page leaves the session as it was: here, none.
    QCOMPARE(together().statusKind(), StatusKind::Idle);
}

ZZ_WEBENGINE_TEST_MAIN(tst_InfoPages)
#include "tst_InfoPages.moc"
