/*
 * Checks that the QML module hands views the very objects the application setup builds. It also
 * checks that list views keep their delegates and scroll place across model changes, and that
 * account and search view models act on the answers of the stores and of a fake backend.
 * initTestCase must run before any engine is created: it points the backend settings at a
 * FakeBackend, keeps session secrets in memory, builds one ZeduZizuzApp and one ViewServices, and
 * registers both through App::setInstance. Each test builds its own engine and components through
 * create, and finds delegates through row. cleanupTestCase unregisters both objects before
 * destroying them, then fails if the backend recorded violations.
 */
#include "account/AccountStore.h"
#include "library/PlaylistStore.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/CatalogSearch.h"
#include "catalog/TrackListModel.h"
#include "platform/Defaults.h"
#include "playback/MusicPlayer.h"
#include "platform/Settings.h"
#include "ui/App.h"
#include "ui/ArtworkService.h"
#include "ui/ViewServices.h"
#include "ui/viewmodels/AuthController.h"
#include "ui/viewmodels/AvatarPickerController.h"
#include "ui/viewmodels/SearchController.h"

#include "FakeBackend.h"
#include "ScriptedSecretStore.h"
#include "ScreenFixture.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

// Links the module's plugin into the test binary, so that the inline QML below can write import
// ZeduZizuz.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

Track song(const QString &title)
{
    return testTrack({.url = QUrl(QStringLiteral("file:///music/%1.mp3").arg(title)), .title = title});
}

// A window holding a list of songs, one text row per song, named after its title.
const QByteArray songList = R"(
import QtQuick
import ZeduZizuz

Window {
    id: root
    property TrackListModel songs
    width: 390
    height: 200
    visible: true

    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: root.songs
        delegate: Text {
            required property string title
            objectName: "row " + title
            width: ListView.view.width
            height: 20
            text: title
            textFormat: Text.PlainText
        }
    }
}
)";

} // namespace

// All test slots share one backend, application and view services for the whole run, so each test
// undoes the state it changes.
class tst_AppModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void appIsTheApplicationMainBuilt();
    void viewsAreTheServicesMainBuilt();
    void rootWindow();
    void listViewFollowsAPlaylist();
    void listViewKeepsItsPlace();
    void accountFormsHearTheStoresAnswer();
    void viewModelsWorkWithTheApp();

private:
    std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml, const QVariantMap &properties = {});
    QQuickItem *row(QObject *window, const QString &title) const;

    // Destroyed last in cleanupTestCase, because its violation list is read after the application
    // is gone.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<ZeduZizuzApp> m_app;
    std::unique_ptr<ViewServices> m_views;
};

void tst_AppModule::initTestCase()
{
    // Every service on a closed local port but the fake backend: the application reaches nothing else.
    ScreenFixture::closeServices();
    // The backend's origin and key go into the environment before the application is constructed
    // on the lines below.
    m_backend = std::make_unique<FakeBackend>();
    qputenv("ZEDUZIZUZ_BACKEND_URL", m_backend->origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_KEY", FakeBackend::key.toUtf8());
    QCoro::Qml::registerTypes();
    // The session's keychain item stays in memory: the desktop keychain's item belongs to its own test.
    ZeduZizuzApp::Platform platform;
    platform.sessionSecrets = std::make_shared<ScriptedSecretStore>();
    m_app = std::make_unique<ZeduZizuzApp>(std::move(platform));
    // The view services are built from the application's own defaults, HTTP client and service
    // configuration, so both sides share them.
    m_views = std::make_unique<ViewServices>(m_app->defaults(), m_app->http(), m_app->serviceConfig());
    // Registered before any test creates an engine; the App and Views singletons in QML hand out
    // these two objects.
    App::setInstance(m_app.get(), m_views.get());
}

void tst_AppModule::cleanupTestCase()
{
    // Unregistered first, so no lookup can return an object that is about to be deleted.
    App::setInstance(nullptr, nullptr);
    // The views go before the application they were built from.
    m_views.reset();
    m_app.reset();
    // Guarded because initTestCase may have failed before creating the backend.
    if (m_backend)
        QCOMPARE(m_backend->violations(), QStringList());
}

// Returns nullptr when the QML fails to compile or to instantiate, after printing the errors;
// callers QVERIFY the result, and the caller owns the object.
std::unique_ptr<QObject> tst_AppModule::create(QQmlEngine &engine, const QByteArray &qml, const QVariantMap &properties)
{
    QQmlComponent component(&engine);
    // A local address, so that the module is imported at once.
    component.setData(qml, QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("Test.qml"))));
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // Initial properties are set while the object is created, so a binding such as
    // tracksOf(playlistID) sees the given ID from its first evaluation.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object)
        qWarning().noquote() << component.errorString();
    return object;
}

// Returns nullptr for a row whose delegate does not exist, for example one scrolled far out of
// view or one not yet created; matching by objectName skips any other children of the content
// item.
QQuickItem *tst_AppModule::row(QObject *window, const QString &title) const
{
    // Delegates hang in the item tree, not the object tree.
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
    const auto rows = qobject_cast<QQuickItem *>(list->property("contentItem").value<QObject *>())->childItems();
    for (QQuickItem *item : rows) {
        if (item->objectName() == QStringLiteral("row ") + title)
            return item;
    }
    return nullptr;
}

// The App singleton and its nested properties must resolve to the objects held by m_app, not to
// new instances.
void tst_AppModule::appIsTheApplicationMainBuilt()
{
    const QByteArray reader = R"(
import QtQml
import ZeduZizuz

QtObject {
    readonly property QtObject app: App
    readonly property MusicPlayer player: App.player
    readonly property bool hasTrack: App.player.hasTrack
    readonly property TrackListModel queue: App.player.queue
    readonly property int queueCount: App.player.queue.count
    readonly property string theme: App.settings.theme
}
)";
    {
        QQmlEngine engine;
        const auto object = create(engine, reader);
        QVERIFY(object);
        QCOMPARE(object->property("app").value<QObject *>(), m_app.get());
        QCOMPARE(object->property("player").value<QObject *>(), m_app->player());
        QCOMPARE(object->property("hasTrack").toBool(), false);
        QCOMPARE(object->property("queue").value<QObject *>(), m_app->player()->queueModel());
        QCOMPARE(object->property("queueCount").toInt(), 0);
        // "Oscuro" is what the views show while no theme key is stored.
        QCOMPARE(object->property("theme").toString(), QStringLiteral("Oscuro"));
        // A setting changed anywhere shows in the views at once.
        m_app->defaults().setString(QStringLiteral("theme"), QStringLiteral("Claro"));
        QCOMPARE(object->property("theme").toString(), QStringLiteral("Claro"));
        // Removing the key restores the unset state for later tests.
        m_app->defaults().remove(QStringLiteral("theme"));
    }
    // A second engine gets the same application, which outlived the first one.
    QQmlEngine engine;
    const auto object = create(engine, reader);
    QVERIFY(object);
    QCOMPARE(object->property("app").value<QObject *>(), m_app.get());
    QCOMPARE(object->property("player").value<QObject *>(), m_app->player());
}

void tst_AppModule::viewsAreTheServicesMainBuilt()
{
    const QByteArray reader = R"(
import QtQml
import ZeduZizuz

QtObject {
    readonly property QtObject views: Views
    readonly property ArtworkService artwork: Views.artwork
    readonly property WindowPrivacyShield shield: Views.privacyShield
    readonly property ContributorsReader contributors: Views.contributors
}
)";
    // A second engine gets the same services, which outlived the first one.
    for (int round = 0; round < 2; ++round) {
        QQmlEngine engine;
        const auto object = create(engine, reader);
        QVERIFY(object);
        QCOMPARE(object->property("views").value<QObject *>(), m_views.get());
        QCOMPARE(object->property("artwork").value<QObject *>(), m_views->artwork());
        QCOMPARE(object->property("shield").value<QObject *>(), m_views->privacyShield());
        QCOMPARE(object->property("contributors").value<QObject *>(), m_views->contributors());
    }
}

void tst_AppModule::rootWindow()
{
    // As main sets it up: screens in subfolders find the module's other folders through the import path.
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    // loadMain returns null on failure, which the QVERIFY around the assignment catches.
    QVERIFY(window = ScreenFixture::loadMain(engine));
    QCOMPARE(window->size(), QSize(390, 844));
    QCOMPARE(window->color().rgb(), QColor(0x0A, 0x0A, 0x0C).rgb());
}

void tst_AppModule::listViewFollowsAPlaylist()
{
    PlaylistStore &playlists = *m_app->playlists();
    // The new playlist's ID is bound into the window, and the playlist is deleted at the end so
    // later tests do not see it.
    const QUuid playlist = *playlists.create(QStringLiteral("Para correr"));
    // Swaps the plain property for one bound to the store's model of this playlist.
    const QByteArray qml = QByteArray(songList).replace("property TrackListModel songs",
                                                        "property var playlistID\n    property TrackListModel songs: App.playlists.tracksOf(playlistID)");
    QQmlEngine engine;
    const auto window = create(engine, qml, {{QStringLiteral("playlistID"), QVariant::fromValue(playlist)}});
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(window.get())));
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
    QCOMPARE(list->property("count").toInt(), 0);

    const Track first = song(QStringLiteral("Uno"));
    const Track second = song(QStringLiteral("Dos"));
    playlists.add(first, playlist);
    playlists.add(second, playlist);
    // SETTLE waits for the store's changes to reach the view.
    SETTLE_COMPARE(list->property("count").toInt(), 2);
    SETTLE_VERIFY(row(window.get(), QStringLiteral("Dos")));
    // A QPointer becomes null if the delegate is destroyed, which is how the check after the
    // removal detects a rebuilt view.
    QPointer<QQuickItem> kept = row(window.get(), QStringLiteral("Dos"));
    QVERIFY(row(window.get(), QStringLiteral("Uno")));

    // One row removed; the other keeps its delegate, so the view was not rebuilt.
    playlists.remove(first, playlist);
    SETTLE_COMPARE(list->property("count").toInt(), 1);
    QVERIFY(kept);
    QCOMPARE(row(window.get(), QStringLiteral("Dos")), kept.data());
    // With "Uno" gone from index 0, "Dos" moves to the top row, at y 0.
    SETTLE_COMPARE(kept->y(), 0.0);
    SETTLE_VERIFY(!row(window.get(), QStringLiteral("Uno")));
    playlists.deletePlaylist(playlist);
}

void tst_AppModule::listViewKeepsItsPlace()
{
    QList<Track> songs;
    // Forty 20-pixel rows in a 200-pixel window give about ten visible rows, so the list really
    // scrolls.
    for (int i = 0; i < 40; ++i)
        songs.append(song(QStringLiteral("Canción %1").arg(i)));
    TrackListModel model;
    model.setTracks(songs);

    QQmlEngine engine;
    const auto window = create(engine, songList, {{QStringLiteral("songs"), QVariant::fromValue(&model)}});
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(window.get())));
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
    SETTLE_COMPARE(list->property("count").toInt(), 40);
    // Puts row 20 at the top; with 20-pixel rows contentY comes to about 400, and only a value
    // above zero is required.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 1 /* ListView.Beginning */));
    const qreal place = list->property("contentY").toReal();
    QVERIFY(place > 0);
    SETTLE_VERIFY(row(window.get(), QStringLiteral("Canción 20")));
    QPointer<QQuickItem> shown = row(window.get(), QStringLiteral("Canción 20"));

    // A song added at the end and one removed below the shown rows, as a store assigns a whole new list.
    QList<Track> next = songs;
    next.append(song(QStringLiteral("Nueva")));
    // After the append the list holds 41 songs; removing index 35 ("Canción 35", below rows 20 to
    // 29 on screen) brings it back to 40.
    next.removeAt(35);
    model.setTracks(next);
    // No settling here: the count and the scroll position are checked right after setTracks
    // returns.
    QCOMPARE(list->property("count").toInt(), 40);
    QCOMPARE(list->property("contentY").toReal(), place);
    QVERIFY(shown);
    QCOMPARE(row(window.get(), QStringLiteral("Canción 20")), shown.data());

    // Where a song repeats the model resets, and the view starts over from the top.
    next.append(next.first());
    model.setTracks(next);
    SETTLE_COMPARE(list->property("contentY").toReal(), 0.0);
}

void tst_AppModule::accountFormsHearTheStoresAnswer()
{
    // What the sign-in screen and the avatar picker do with the store's answer: close, or stay.
    const QByteArray screen = R"(
import QtQml
import ZeduZizuz

QtObject {
    property AuthController form: AuthController { account: App.account }
    property AvatarPickerController picker: AvatarPickerController { account: App.account }
}
)";
    QQmlEngine engine;
    const auto object = create(engine, screen);
    QVERIFY(object);
    auto *form = object->property("form").value<AuthController *>();
    auto *picker = object->property("picker").value<AvatarPickerController *>();
    QVERIFY(form && picker);
    QSignalSpy succeeded(form, &AuthController::succeeded);
    QSignalSpy saved(picker, &AvatarPickerController::saved);
    AccountStore &account = *m_app->account();
    const QUuid user = QUuid::createUuid();
    form->setEmail(QStringLiteral("ana@example.mx"));
    form->setPassword(QStringLiteral("secreto-1"));

    // The first attempt is rejected with a 400, which the account store turns into a Spanish
    // message for the user.
    m_backend->reply(FakeBackend::passwordGrant, FakeBackend::error(400, QStringLiteral("message"),
                                                                    QStringLiteral("Invalid login credentials")));
    form->submit();
    SETTLE_COMPARE_WITH_TIMEOUT(account.property("message").toString(), QStringLiteral("Correo o contraseña incorrectos."),
                              10000);
    // After the failure the form can be submitted again, and succeeded has not fired.
    SETTLE_VERIFY(form->canSubmit());
    QCOMPARE(succeeded.size(), 0);

    // The second attempt is answered with a session for the generated user, followed by a profile
    // row.
    m_backend->reply(FakeBackend::passwordGrant, FakeBackend::session(QStringLiteral("acc-A"), QStringLiteral("ref-A"),
                                                                      user, QStringLiteral("ana@example.mx")));
    m_backend->reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, true));
    form->submit();
    SETTLE_COMPARE_WITH_TIMEOUT(succeeded.size(), 1, 10000);
    QVERIFY(account.property("hasSession").toBool());

    // Choosing preset 3 is stored as the avatar URL "preset:3" once the picker reports saved.
    picker->choose(3);
    SETTLE_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
    QCOMPARE(account.property("avatarURL").toString(), QStringLiteral("preset:3"));

    // Signing out leaves no session behind for later tests.
    account.signOut();
    QVERIFY(!account.property("hasSession").toBool());
}

void tst_AppModule::viewModelsWorkWithTheApp()
{
    // The online source is set before the controller is created, so it starts online.
    m_app->settings()->setSearchSource(QStringLiteral("online"));
    const QByteArray qml = R"(
import QtQml
import ZeduZizuz

QtObject {
    property SearchController search: SearchController {
        catalog: App.catalogSearch
        settings: App.settings
        library: App.library.tracks
        query: " "
    }
    property CatalogDetailController page: CatalogDetailController {
        catalog: App.catalogSearch
        player: App.player
        query: "YouTube Music Zoé"
        albumFilter: "YouTube Music"
    }
    property ArtworkLoader artwork: ArtworkLoader { service: Views.artwork }
    property HomeFeedMemory homeFeed: Views.homeFeed
}
)";
    QQmlEngine engine;
    const auto root = create(engine, qml);
    QVERIFY(root);
    auto *search = root->property("search").value<QObject *>();
    QVERIFY(search);
    // The singletons hand over what main made, not copies.
    QCOMPARE(search->property("catalog").value<QObject *>(), static_cast<QObject *>(m_app->catalogSearch()));
    QCOMPARE(root->property("artwork").value<QObject *>()->property("service").value<QObject *>(),
             static_cast<QObject *>(m_views->artwork()));
    QCOMPARE(root->property("homeFeed").value<QObject *>(), static_cast<QObject *>(m_views->homeFeed()));
    QCOMPARE(search->property("online").toBool(), true);
    // With a query of a single space, the controller reports NoResults.
    QCOMPARE(search->property("contentState").value<SearchController::ContentState>(),
             SearchController::ContentState::NoResults);
    // toggleSource writes the new source into the shared settings, so the change shows both there
    // and on the controller.
    QMetaObject::invokeMethod(search, "toggleSource");
    QCOMPARE(m_app->settings()->searchSource(), QStringLiteral("local"));
    QCOMPARE(search->property("online").toBool(), false);
    // Restores the online source for anything that runs later.
    m_app->settings()->setSearchSource(QStringLiteral("online"));

    // Its search goes to the configured catalog, a closed local port: the page ends empty.
    auto *page = root->property("page").value<QObject *>();
    QVERIFY(page);
    // The page is already loading on creation because its query is set; the wait below allows up
    // to 20 seconds for the request to the closed port to end.
    QVERIFY(page->property("loading").toBool());
    SETTLE_VERIFY_WITH_TIMEOUT(!page->property("loading").toBool(), 20000);
}

// Runs the test class through the shared main from WebEngineTestMain.h.
ZZ_WEBENGINE_TEST_MAIN(tst_AppModule)
#include "tst_AppModule.moc"
