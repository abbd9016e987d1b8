#include "ui/FennFont.h"
#include "ui/WindowPrivacyShield.h"
#include "catalog/Track.h"
#include "app/ZeduZizuzApp.h"
#include "platform/Defaults.h"
#include "updater/UpdateStore.h"
#include "playback/MusicPlayer.h"
#include "ui/viewmodels/AvatarPicture.h"

#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "LoopbackTls.h"
#include "PromptTry.h"
#include "Settle.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QQmlContext>
#include <QRegularExpression>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroTask>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// The shared pieces every screen builds from, side by side.
const QByteArray componentsPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: page
    property track song
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    Column {
        x: 16
        y: 16
        spacing: 16

        FennBrand {}
        Row {
            spacing: 16
            Rectangle {
                width: 34
                height: 34
                color: FennTheme.card
                BrandLogo {
                    objectName: "fallbackLogo"
                    anchors.fill: parent
                    source: "qrc:/missing/AppIcon.svg"
                }
            }
            FennBrandText {
                font: FennTheme.fennTitle2
            }
        }
        FennCard {
            Label {
                text: "Tarjeta de contenido"
                color: FennTheme.primary
            }
        }
        Row {
            spacing: 12
            TrackArtwork {
                size: 52
            }
            TrackArtwork {
                objectName: "loadedArtwork"
                size: 52
                track: page.song
                hasTrack: true
            }
            TrackArtwork {
                size: 40
            }
            TrackArtwork {
                size: 150
                track: page.song
                hasTrack: true
            }
        }
        Row {
            spacing: 10
            Repeater {
                model: ["heart.fill", "play.fill", "backward.fill", "person", "ellipsis", "magnifyingglass", "guitars", "sin.nombre"]
                Symbol {
                    required property string modelData
                    name: modelData
                    font.pixelSize: 22
                    color: FennTheme.orange
                }
            }
        }
        Row {
            spacing: 6
            Repeater {
                model: FennTheme.avatarColors
                Rectangle {
                    required property color modelData
                    width: 36
                    height: 36
                    radius: 18
                    color: modelData
                }
            }
        }
        ContentUnavailable {
            width: 358
            symbol: "music.note.list"
            title: "Sin canciones"
            description: "Las canciones que guardes aparecerán aquí."
        }
        FennSpinner {
            objectName: "shellSpinner"
            running: true
        }
    }
}
)";

// The mini player in a strip of the window, with what it shows set directly.
const QByteArray miniPlayerPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: page
    property track song
    property real progress
    property bool loading
    property bool playing
    property bool favorite
    property string playbackError
    width: 390
    height: 84
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    MiniPlayer {
        y: 8
        width: 390
        height: 68
        track: page.song
        hasTrack: true
        progress: page.progress
        loading: page.loading
        playing: page.playing
        favorite: page.favorite
        playbackError: page.playbackError
    }
}
)";

// The avatar in its three forms, then the picker.
const QByteArray avatarPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: 480
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    Row {
        x: 24
        y: 24
        spacing: 24
        ProfileAvatar {
            objectName: "presetAvatar"
            size: 64
            account: null
        }
        ProfileAvatar {
            objectName: "remoteAvatar"
            size: 64
            account: null
        }
        ProfileAvatar {
            objectName: "placeholderAvatar"
            size: 64
            account: null
        }
        ProfileAvatarButton {
            objectName: "avatarButton"
            size: 36
            account: App.account
        }
    }
    AvatarPickerSheet {
        objectName: "picker"
        account: App.account
        x: 15
        y: 120
    }
}
)";

// One line of text, white on black, in the window's font or the one given.
const QByteArray textPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: page
    property string line
    property font lineFont: FennTheme.fennBody
    width: 390
    height: 120
    visible: true
    color: "black"
    font: FennTheme.fennBody
    Label {
        anchors.centerIn: parent
        text: page.line
        font: page.lineFont
        color: "white"
    }
}
)";

// How many objects of each type live under `root`.
QMap<QByteArray, int> census(QObject *root)
{
    QMap<QByteArray, int> count;
    for (QObject *object : root->findChildren<QObject *>())
        ++count[object->metaObject()->className()];
    return count;
}

// Objects, each with its type, to tell later which of them went.
using Watched = QList<std::pair<QPointer<QObject>, QByteArray>>;

// The objects under `root` now.
Watched present(QObject *root)
{
    Watched objects;
    for (QObject *object : root->findChildren<QObject *>())
        objects.append({object, object->metaObject()->className()});
    return objects;
}

// Those of `objects` that still exist.
Watched alive(const Watched &objects)
{
    Watched left;
    for (const auto &entry : objects) {
        if (entry.first)
            left.append(entry);
    }
    return left;
}

// A census less those of `counted` that no longer exist.
QMap<QByteArray, int> without(QMap<QByteArray, int> count, const Watched &counted)
{
    for (const auto &[object, type] : counted) {
        if (!object && --count[type] == 0)
            count.remove(type);
    }
    return count;
}

bool isOrange(QColor colour)
{
    return colour.red() > 200 && colour.green() > 90 && colour.green() < 150 && colour.blue() < 80;
}

QByteArray png(QColor colour)
{
    return ScreenFixture::png(colour, Qt::white);
}

} // namespace

class tst_RootView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void theWindow();
    void screenshots_data();
    void screenshots();
    void onlyTheSelectedTabExists();
    void eachRecognitionSheetIsNew();
    void usingTheTabsLeavesNothingBehind();
    void components_data();
    void components();
    void miniPlayer_data();
    void miniPlayer();
    void bottomNavigation_data();
    void bottomNavigation();
    void homeActions_data();
    void homeActions();
    void updatePrompt_data();
    void updatePrompt();
    void avatars_data();
    void avatars();
    void emojiDrawInColour_data();
    void emojiDrawInColour();

private:
    QQuickItem *item(const QString &name) const;
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }

    FakeHttpServer m_artwork;
    std::unique_ptr<FakeHttpServer> m_releases;
    ScreenFixture m_screens;
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
    QObject *m_root = nullptr;
};

void tst_RootView::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    // No backend: the guest's window, with no account overlay.
    ScreenFixture::closeServices();
    // Releases come over TLS from a server this process alone trusts; none is offered until a test routes one.
    m_releases = std::make_unique<FakeHttpServer>(LoopbackTls::serverConfiguration());
    LoopbackTls::trustInClients();
    qputenv("ZEDUZIZUZ_RELEASES_URL", m_releases->origin().toUtf8());
    m_artwork.route(QStringLiteral("/art/600x600bb.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkCyan), 0, false});
    m_artwork.route(QStringLiteral("/avatar.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkMagenta), 0, false});

    m_app = &m_screens.start();
    QVERIFY(m_window = m_screens.loadMain());
    m_root = m_window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(m_root);
}

void tst_RootView::cleanupTestCase()
{
    m_screens.stop();
}

void tst_RootView::init()
{
    m_app->defaults().remove(QStringLiteral("theme"));
    m_root->setProperty("tab", 0);
    m_root->setProperty("showRecognition", false);
    m_root->setProperty("showPlayer", false);
}

QQuickItem *tst_RootView::item(const QString &name) const
{
    return m_window->findChild<QQuickItem *>(name);
}

void tst_RootView::theWindow()
{
    QCOMPARE(m_window->title(), QStringLiteral("ZeduZizuz"));
    // On a screen that holds it, the designed size; the user may make it shorter, never wider or taller.
    QCOMPARE(m_window->size(), QSize(390, 844));
    QCOMPARE(m_window->minimumSize(), QSize(390, 600));
    QCOMPARE(m_window->maximumSize(), QSize(390, 844));
    QVERIFY(!(m_window->flags() & Qt::WindowMaximizeButtonHint));
    const QFont font = m_window->property("font").value<QFont>();
    QCOMPARE(font.family(), FennFont::family);
    QCOMPARE(font.pixelSize(), 16);
    const QColor orange = QColor::fromRgbF(0.961f, 0.475f, 0.122f);
    for (const char *role : {"palette.highlight", "palette.dark"}) {
        QQmlExpression colour(qmlContext(m_window), m_window, QLatin1String(role));
        QCOMPARE(colour.evaluate().value<QColor>(), orange);
    }
    // Without a backend nothing covers the tabs.
    QCOMPARE(m_root->property("overlay").toInt(), 0);
    QVERIFY(item(QStringLiteral("HomeScreen")));
    QVERIFY(!item(QStringLiteral("MiniPlayer")));
    QVERIFY(item(QStringLiteral("bottomNavigation")));
    // The update prompt, the sheets and the home actions are made the first time they show, not with the window.
    for (const char *popup : {"updatePrompt", "fullPlayerSheet", "recognitionSheet", "avatarPickerSheet", "homeActionsPopover"})
        QVERIFY2(!m_window->findChild<QObject *>(QLatin1String(popup)), popup);
    auto *host = item(QStringLiteral("webPlayerHost"));
    QVERIFY(host);
    QCOMPARE(host->size(), QSizeF(1, 1));
    QCOMPARE(host->opacity(), 0.01);
    // The privacy shield was handed the window it keeps out of capture.
    QCOMPARE(m_screens.views().privacyShield()->window(), m_window);
}

void tst_RootView::screenshots_data()
{
    QTest::addColumn<int>("overlay");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("name");

    for (const bool dark : {true, false}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QTest::addRow("guest %s", qPrintable(scheme)) << 0 << QString() << dark << "FennRootView-guest-" + scheme;
        QTest::addRow("sign-in %s", qPrintable(scheme))
            << 1 << QStringLiteral("signInLayer") << dark << "FennRootView-signIn-" + scheme;
        QTest::addRow("profile loading %s", qPrintable(scheme))
            << 2 << QStringLiteral("syncingLayer") << dark << "FennRootView-profileLoading-" + scheme;
        QTest::addRow("onboarding %s", qPrintable(scheme))
            << 3 << QStringLiteral("onboardingLayer") << dark << "FennRootView-onboarding-" + scheme;
    }
}

void tst_RootView::screenshots()
{
    QFETCH(int, overlay);
    QFETCH(QString, layer);
    QFETCH(bool, dark);
    QFETCH(QString, name);

    m_screens.setScheme(dark);
    m_root->setProperty("overlay", overlay);
    if (!layer.isEmpty())
        SETTLE_COMPARE(item(layer)->opacity(), 1.0);
    for (const char *other : {"signInLayer", "syncingLayer", "onboardingLayer"}) {
        if (QLatin1String(other) != layer)
            SETTLE_VERIFY(!item(QLatin1String(other))->isVisible());
    }
    if (overlay == 2)
        QVERIFY(item(QStringLiteral("syncingLayer"))->findChild<QQuickItem *>());
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    save(m_window, name);

    // The background is the brand's, in the scheme asked for.
    const QImage shot = m_window->grabWindow();
    const QColor corner = shot.pixelColor(2, 2);
    QCOMPARE(corner, dark ? QColor(10, 10, 12) : QColor(246, 248, 251));
    m_root->setProperty("overlay", 0);
}

void tst_RootView::onlyTheSelectedTabExists()
{
    QPointer<QQuickItem> home = item(QStringLiteral("HomeScreen"));
    QVERIFY(home);
    m_root->setProperty("tab", 1);
    SETTLE_VERIFY(!home);
    QVERIFY(item(QStringLiteral("SearchScreen")));
    QVERIFY(!item(QStringLiteral("LibraryScreen")));
    // Returning builds the screen anew.
    QPointer<QQuickItem> search = item(QStringLiteral("SearchScreen"));
    m_root->setProperty("tab", 0);
    QVERIFY(item(QStringLiteral("HomeScreen")));
    SETTLE_VERIFY(!search);
}

void tst_RootView::usingTheTabsLeavesNothingBehind()
{
    // A round of use: every tab in turn, each settings page opened and closed, back home. What a round builds
    // (screens, their view-models, popups moved to the overlay) must go with the screen, so that the second
    // round ends with the very objects the first one ended with, in the window and in the application.
    const auto round = [this] {
        // Each tab drawn in turn.
        QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
        for (int tab : {1, 2, 3, 0, 1, 2, 3}) {
            drawn.clear();
            m_root->setProperty("tab", tab);
            SETTLE_VERIFY(!drawn.isEmpty());
        }
        QQuickItem *stack = item(QStringLiteral("SettingsScreen"));
        QVERIFY(stack);
        ScreenFixture::withoutTransitions(stack);
        QObject *list = item(QStringLiteral("SettingsRoot"));
        QVERIFY(list);
        for (int route = 0; route < 9; ++route) {
            QVERIFY(QMetaObject::invokeMethod(list, "open", Q_ARG(int, route)));
            SETTLE_COMPARE(stack->property("depth").toInt(), 2);
            SETTLE_VERIFY(!stack->property("busy").toBool());
            QQmlExpression(qmlContext(stack), stack, QStringLiteral("pop()")).evaluate();
            SETTLE_VERIFY(!stack->property("busy").toBool());
            QCOMPARE(stack->property("depth").toInt(), 1);
        }
        drawn.clear();
        m_root->setProperty("tab", 0);
        SETTLE_VERIFY(!drawn.isEmpty());
    };
    // What was there before the rounds may go on its own meanwhile (the session's restore alarm rings three
    // seconds after the start): it leaves the reference as it goes, so that the rounds answer for what they built.
    const Watched earlierInWindow = present(m_window);
    const Watched earlierInApp = present(m_app);
    round();
    const QMap<QByteArray, int> window = census(m_window);
    const QMap<QByteArray, int> app = census(m_app);
    const Watched stillInWindow = alive(earlierInWindow);
    const Watched stillInApp = alive(earlierInApp);
    round();
    // A request still on its way may hold a helper object for a moment; what a screen left behind stays.
    SETTLE_COMPARE(census(m_window), without(window, stillInWindow));
    SETTLE_COMPARE(census(m_app), without(app, stillInApp));
}

void tst_RootView::eachRecognitionSheetIsNew()
{
    QObject *first = nullptr;
    QPointer<QObject> firstStore;
    m_root->setProperty("showRecognition", true);
    SETTLE_VERIFY(first = m_window->findChild<QObject *>(QStringLiteral("MusicRecognitionScreen")));
    auto *screen = qobject_cast<QQuickItem *>(first);
    QCOMPARE(screen->size(), QSizeF(390, 650));
    firstStore = first->property("recognition").value<QObject *>();
    QVERIFY(firstStore);
    // The bar under the sheet has settled on the home tab.
    SETTLE_COMPARE(item(QStringLiteral("homeActionsButton"))->scale(), 1.0);
    save(m_window, QStringLiteral("FennRootView-recognitionSheet-dark"));

    // Escape dismisses it and the root view's flag follows.
    QTest::keyClick(m_window, Qt::Key_Escape);
    SETTLE_VERIFY(!m_root->property("showRecognition").toBool());
    SETTLE_VERIFY(!firstStore);

    m_root->setProperty("showRecognition", true);
    QObject *second = nullptr;
    SETTLE_VERIFY(second = m_window->findChild<QObject *>(QStringLiteral("MusicRecognitionScreen")));
    QVERIFY(second->property("recognition").value<QObject *>());
    m_root->setProperty("showRecognition", false);
}

void tst_RootView::components_data()
{
    ScreenFixture::schemes();
}

void tst_RootView::components()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);

    Track song;
    song.id = QUuid::createUuid();
    song.title = QStringLiteral("Canción");
    song.artworkURL = QUrl(m_artwork.origin() + QStringLiteral("/art/100x100bb.png"));
    const auto page = m_screens.open(componentsPage, {{QStringLiteral("song"), QVariant::fromValue(song)}},
                                     QStringLiteral("Components.qml"));
    QVERIFY(page);
    QQuickWindow *window = page.get();
    auto *loaded = window->findChild<QQuickItem *>(QStringLiteral("loadedArtwork"));
    QVERIFY(loaded);
    SETTLE_VERIFY_WITH_TIMEOUT(loaded->findChild<QObject *>()->property("hasImage").toBool(), 10000);
    save(window, QStringLiteral("ShellComponents-artworkLoaded-") + (dark ? "dark" : "light"));

    // The loaded picture fills its square; the placeholder beside it is the orange tint.
    const QImage shot = window->grabWindow();
    const QPointF placeholderCentre = window
                                          ->findChild<QQuickItem *>(QStringLiteral("loadedArtwork"))
                                          ->mapToScene(QPointF(40, 40));
    QCOMPARE(shot.pixelColor(placeholderCentre.toPoint()), QColor(Qt::darkCyan));
}

namespace {

// Whether any pixel of the 3 × 3 square around the point is the accent orange.
bool orangeNear(const QImage &shot, QPoint point)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (isOrange(shot.pixelColor(point + QPoint(dx, dy))))
                return true;
        }
    }
    return false;
}

// Repeaters' items are reachable through the item tree only.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    return ScreenFixture::named(root, name).value(0);
}

// The bounds of the pixels inside the item's area within 60 of `colour` in each channel: a symbol's ink.
QRect inkOf(const QImage &picture, QQuickItem *item, QColor colour)
{
    const QRect area = item->mapRectToScene(QRectF(QPointF(), item->size())).toRect();
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 60 && qAbs(pixel.green() - colour.green()) < 60
                && qAbs(pixel.blue() - colour.blue()) < 60)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

QVariant evaluate(QObject *object, const QString &expression)
{
    QQmlExpression evaluation(qmlContext(object), object, expression);
    return evaluation.evaluate();
}

} // namespace

void tst_RootView::miniPlayer_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("arcOverTop");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    for (const bool dark : {true, false}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QTest::addRow("playing %s", qPrintable(scheme)) << dark << 0.35 << false << true << true << 0.35 << true
                                                      << "MiniPlayer-playing-" + scheme << QString();
        QTest::addRow("paused %s", qPrintable(scheme)) << dark << 0.1 << false << false << false << 0.1 << false
                                                     << "MiniPlayer-paused-" + scheme << QString();
        // Loading shows the fixed arc whatever the position.
        QTest::addRow("loading %s", qPrintable(scheme)) << dark << 0.8 << true << false << false << 0.28 << true
                                                      << "MiniPlayer-loading-" + scheme << QString();
        QTest::addRow("half %s", qPrintable(scheme)) << dark << 0.5 << false << true << false << 0.5 << true
                                                   << "MiniPlayer-halfProgress-" + scheme << QString();
        // A song that cannot play says so where its artist was.
        QTest::addRow("failed %s", qPrintable(scheme)) << dark << 0.35 << false << false << false << 0.35 << true
                                                     << "MiniPlayer-playbackError-" + scheme << MusicPlayer::failureText;
        // Before the player reports a duration the progress is 0: no arc at all.
        QTest::addRow("no duration %s", qPrintable(scheme)) << dark << 0.0 << false << true << false << 0.0 << false
                                                          << "MiniPlayer-noDuration-" + scheme << QString();
    }
}

void tst_RootView::miniPlayer()
{
    QFETCH(bool, dark);
    QFETCH(double, progress);
    QFETCH(bool, loading);
    QFETCH(bool, playing);
    QFETCH(bool, favorite);
    QFETCH(double, fraction);
    QFETCH(bool, arcOverTop);
    QFETCH(QString, name);
    QFETCH(QString, error);
    m_screens.setScheme(dark);

    Track song;
    song.id = QUuid::createUuid();
    song.title = QStringLiteral("Cielito lindo");
    song.artist = QStringLiteral("Mariachi Vargas");
    song.cloudID = QStringLiteral("c-1");
    const auto page = m_screens.open(miniPlayerPage,
                                 {{QStringLiteral("song"), QVariant::fromValue(song)},
                                  {QStringLiteral("progress"), progress},
                                  {QStringLiteral("loading"), loading},
                                  {QStringLiteral("playing"), playing},
                                  {QStringLiteral("favorite"), favorite},
                                  {QStringLiteral("playbackError"), error}},
                                 QStringLiteral("MiniPlayerPage.qml"));
    QVERIFY(page);
    QQuickWindow *window = page.get();
    const auto find = [&](const char *objectName) { return window->findChild<QQuickItem *>(QLatin1String(objectName)); };

    auto *ring = find("progressRing");
    QVERIFY(ring);
    QCOMPARE(ring->property("endFraction").toDouble(), fraction);
    QCOMPARE(ring->parentItem()->size(), QSizeF(44, 44));
    QCOMPARE(find("playLoading")->isVisible(), loading);
    if (loading) {
        // The wheel is drawn whole from its first frame.
        auto *spinner = find("playLoading")->property("contentItem").value<QQuickItem *>();
        SETTLE_COMPARE(spinner->opacity(), 1.0);
    }
    QCOMPARE(find("playSymbol")->isVisible(), !loading);
    QCOMPARE(find("playSymbol")->property("name").toString(),
             playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    QCOMPARE(find("favoriteButton")->property("symbol").toString(),
             favorite ? QStringLiteral("heart.fill") : QStringLiteral("heart"));
    QCOMPARE(find("miniTitle")->property("text").toString(), song.title);
    QCOMPARE(find("miniArtist")->property("text").toString(), error.isEmpty() ? song.artist : error);
    // A failure's message takes two lines under the title, both inside the bar, beside the artwork and the
    // controls that stay where they are.
    QCOMPARE(find("miniArtist")->property("lineCount").toInt(), error.isEmpty() ? 1 : 2);
    const auto painted = [](QQuickItem *text) {
        return text->mapRectToScene(QRectF(0, 0, text->property("contentWidth").toReal(), text->property("contentHeight").toReal()));
    };
    const QRectF bar = find("MiniPlayer")->mapRectToScene(QRectF(8, 4, 390 - 16, 64));
    QVERIFY(bar.contains(painted(find("miniTitle"))));
    QVERIFY(bar.contains(painted(find("miniArtist"))));
    QVERIFY(painted(find("miniTitle")).bottom() <= painted(find("miniArtist")).top());
    QCOMPARE(find("playPauseButton")->mapRectToScene(QRectF(0, 0, 48, 48)), QRectF(8 + 8 + 358 - 34 - 48, 8 + 4 + 8, 48, 48));
    QCOMPARE(ring->parentItem()->mapToScene(QPointF(0, 0)), QPointF(8 + 8, 8 + 4 + 10));
    QCOMPARE(QColor::fromRgba(find("miniArtist")->property("color").value<QColor>().rgba()),
             ScreenFixture::themeColour(find("miniArtist"), "muted"));
    QCOMPARE(evaluate(find("previousButton"), QStringLiteral("Accessible.name")).toString(),
             QStringLiteral("Canción anterior"));
    QCOMPARE(evaluate(find("nextButton"), QStringLiteral("Accessible.name")).toString(),
             QStringLiteral("Siguiente canción"));
    QCOMPARE(find("playPauseButton")->size(), QSizeF(48, 48));
    QCOMPARE(find("artistButton")->size(), QSizeF(40, 40));
    QCOMPARE(find("previousButton")->size(), QSizeF(34, 40));
    // The bar ends 8 points from the window's right edge, its controls 8 points inside it.
    const QRectF next = find("nextButton")->mapRectToScene(QRectF(QPointF(), find("nextButton")->size()));
    QCOMPARE(next.right(), 390.0 - 16);
    save(window, name);

    // The arc starts at 9 o'clock and runs clockwise over the top; it never reaches the bottom here.
    const QImage shot = window->grabWindow();
    const QPoint centre = ring->mapToScene(QPointF(ring->width() / 2, ring->height() / 2)).toPoint();
    QCOMPARE(orangeNear(shot, centre + QPoint(-22, 0)), fraction > 0);
    QCOMPARE(orangeNear(shot, centre + QPoint(0, -22)), arcOverTop);
    QVERIFY(!orangeNear(shot, centre + QPoint(0, 22)));

    // The play symbol at the headline's size stands as large as the previous and next symbols beside it
    // (it was 6 to 7 by 7 to 8 pixels, half their size).
    if (!loading) {
        const QRect play = inkOf(shot, find("playSymbol"), Qt::black);
        const QRect previous = inkOf(shot, find("previousButton"), ScreenFixture::themeColour(find("previousButton"), "primary"));
        QVERIFY2(play.height() >= 11 && play.height() >= previous.width(),
                 qPrintable(QStringLiteral("%1x%2 / %3x%4").arg(play.width()).arg(play.height()).arg(previous.width()).arg(previous.height())));
        QVERIFY2(play.width() >= 8, qPrintable(QString::number(play.width())));
    }

    // A local file cannot be a favourite: its heart does nothing.
    QVERIFY(find("favoriteButton")->isEnabled());
    song.cloudID.reset();
    page->setProperty("song", QVariant::fromValue(song));
    QVERIFY(!find("favoriteButton")->isEnabled());
}

void tst_RootView::bottomNavigation_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("title");

    for (const bool dark : {true, false}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QTest::addRow("home %s", qPrintable(scheme)) << dark << 0 << QStringLiteral("Inicio");
        QTest::addRow("search %s", qPrintable(scheme)) << dark << 1 << QString();
        QTest::addRow("library %s", qPrintable(scheme)) << dark << 2 << QStringLiteral("Biblioteca");
        QTest::addRow("settings %s", qPrintable(scheme)) << dark << 3 << QStringLiteral("Ajustes");
    }
}

void tst_RootView::bottomNavigation()
{
    QFETCH(bool, dark);
    QFETCH(int, tab);
    QFETCH(QString, title);
    m_screens.setScheme(dark);

    const QStringList names{QStringLiteral("tab-Inicio"), QStringLiteral("tab-Buscar"), QStringLiteral("tab-Biblioteca"),
                            QStringLiteral("tab-Ajustes")};
    // Chosen with a click, as the user does; the other tab first so that the pill has to slide.
    m_root->setProperty("tab", tab == 0 ? 3 : 0);
    // The bar settles (the home-actions button comes or goes, which moves the capsule) before the click.
    auto *slot = item(QStringLiteral("homeActionsSlot"));
    SETTLE_COMPARE(slot->width(), tab == 0 ? 0.0 : 64.0);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto *button = findItem(m_window->contentItem(), names[tab]);
    QVERIFY(button);
    ScreenFixture::click(m_window, button);
    QCOMPARE(m_root->property("tab").toInt(), tab);

    auto *pill = item(QStringLiteral("selectedPill"));
    SETTLE_VERIFY(qAbs(pill->mapToScene(QPointF()).x() - button->mapToScene(QPointF()).x()) < 0.5);
    SETTLE_VERIFY(qAbs(pill->width() - button->width()) < 0.5);
    for (int other = 0; other < names.size(); ++other) {
        auto *candidate = findItem(m_window->contentItem(), names[other]);
        const bool titled = other == tab && !title.isEmpty();
        const auto texts = candidate->findChildren<QQuickItem *>();
        bool titleShown = false;
        for (QQuickItem *text : texts)
            titleShown = titleShown || (text->isVisible() && text->property("text").toString() == names[other].mid(4));
        QCOMPARE(titleShown, titled);
        QCOMPARE(candidate->property("leftPadding").toDouble(), titled ? 16.0 : 12.0);
        QCOMPARE(candidate->height(), 48.0);
        QVERIFY(candidate->width() >= 48);
    }
    auto *homeActions = item(QStringLiteral("homeActionsButton"));
    if (tab == 0) {
        SETTLE_COMPARE(homeActions->scale(), 1.0);
        QCOMPARE(homeActions->size(), QSizeF(56, 56));
    } else {
        SETTLE_VERIFY(!homeActions->isVisible());
    }
    save(m_window, "BottomNavigation-" + names[tab].mid(4) + (dark ? "-dark" : "-light"));

    const QImage shot = m_window->grabWindow();
    QVERIFY(isOrange(shot.pixelColor(pill->mapToScene(QPointF(4, 24)).toPoint())));
    if (tab == 0)
        QVERIFY(isOrange(shot.pixelColor(homeActions->mapToScene(QPointF(28, 8)).toPoint())));
}

void tst_RootView::homeActions_data()
{
    QTest::addColumn<bool>("recognitionKey");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        // The application here has no recognition key: nothing could ever be identified.
        QTest::addRow("no recognition key %s", scheme) << false << dark;
        QTest::addRow("recognition key %s", scheme) << true << dark;
    }
}

void tst_RootView::homeActions()
{
    QFETCH(bool, recognitionKey);
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto *bar = item(QStringLiteral("bottomNavigation"));
    QVERIFY(!m_app->property("recognitionConfigured").toBool());
    if (recognitionKey)
        bar->setProperty("recognitionAvailable", true); // as the application with a key has it
    else
        QVERIFY(!bar->property("recognitionAvailable").toBool());
    auto *button = item(QStringLiteral("homeActionsButton"));
    SETTLE_COMPARE(button->scale(), 1.0);
    const QPoint centre = button->mapToScene(QPointF(28, 28)).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    auto *popover = m_window->findChild<QObject *>(QStringLiteral("homeActionsPopover"));
    SETTLE_VERIFY(popover->property("opened").toBool());
    auto *identify = item(QStringLiteral("identifySongAction"));
    auto *shuffle = item(QStringLiteral("shuffleAction"));
    QCOMPARE(shuffle->property("text").toString(), QStringLiteral("Aleatorio"));
    QCOMPARE(popover->property("width").toDouble(), 210.0);
    QVERIFY(shuffle->mapToScene(QPointF(0, shuffle->height())).y() < button->mapToScene(QPointF()).y());
    if (!recognitionKey) {
        // The panel holds the one row left, and no room for the other.
        QVERIFY(!identify->isVisible());
        SETTLE_COMPARE(shuffle->parentItem()->height(), shuffle->height() + 16);
        save(m_window, QStringLiteral("BottomNavigation-popoverWithoutRecognition") + ScreenFixture::schemeSuffix(dark));
        bar->setProperty("showHomeActions", false);
        SETTLE_VERIFY(!popover->property("visible").toBool());
        return;
    }
    QVERIFY(identify->isVisible());
    QCOMPARE(identify->property("text").toString(), QStringLiteral("Identificar canción"));
    // Above the button, reaching towards it.
    const QRectF panel = identify->parentItem()->mapRectToScene(identify->parentItem()->boundingRect());
    QVERIFY(panel.bottom() < button->mapToScene(QPointF()).y());
    QVERIFY(panel.right() > button->mapToScene(QPointF()).x());
    // The labels read on the panel in either scheme.
    QVERIFY(ScreenFixture::strongestContrast(m_window->grabWindow(), identify) >= 4.5);
    save(m_window, QStringLiteral("BottomNavigation-popover") + ScreenFixture::schemeSuffix(dark));

    QTest::mouseClick(m_window, Qt::LeftButton, {}, identify->mapToScene(QPointF(40, identify->height() / 2)).toPoint());
    SETTLE_VERIFY(m_root->property("showRecognition").toBool());
    SETTLE_VERIFY(!popover->property("visible").toBool());
    m_root->setProperty("showRecognition", false);
    bar->setProperty("recognitionAvailable", false);
}

void tst_RootView::updatePrompt_data()
{
    ScreenFixture::schemes();
}

// A newer release is offered in the alert over the window, its version without the "v"; "Después" closes it
// and postpones that release.
void tst_RootView::updatePrompt()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    UpdateStore &updates = *m_app->updates();
    m_app->defaults().remove(SettingKeys::dismissedUpdate.name);
    const QJsonObject release{{QStringLiteral("tag_name"), QStringLiteral("v99.1.0")},
                              {QStringLiteral("download_url"), m_releases->origin() + QStringLiteral("/zeduzizuz.tar.gz")},
                              {QStringLiteral("sha256"), QString(64, QLatin1Char('0'))}};
    m_releases->route(QStringLiteral("/api/ota/linux/releases"), FakeReply::json(QJsonDocument(release).toJson(QJsonDocument::Compact)));
    QCoro::waitFor(updates.check(true));
    QVERIFY2(updates.shouldPrompt(), qPrintable(updates.property("message").toString()));

    auto *prompt = m_window->findChild<QObject *>(QStringLiteral("updatePrompt"));
    QVERIFY(prompt);
    SETTLE_VERIFY(prompt->property("opened").toBool());
    QCOMPARE(prompt->property("title").toString(), QStringLiteral("Actualización disponible"));
    QCOMPARE(prompt->property("message").toString(),
             QStringLiteral("ZeduZizuz 99.1.0 está disponible. Se instalará y reiniciará automáticamente."));
    const auto shown = [this](const QString &name) -> QQuickItem * {
        for (QQuickItem *button : ScreenFixture::named(m_window->contentItem(), name))
            if (button->isVisible())
                return button;
        return nullptr;
    };
    QQuickItem *later = shown(QStringLiteral("alertButton0"));
    QQuickItem *update = shown(QStringLiteral("alertButton1"));
    QVERIFY(later && update);
    QCOMPARE(later->property("text").toString(), QStringLiteral("Después"));
    QCOMPARE(update->property("text").toString(), QStringLiteral("Actualizar"));
    // "Después" stands above "Actualizar", inside the window.
    QVERIFY(later->mapToScene(QPointF()).y() < update->mapToScene(QPointF()).y());
    // The bar under the alert has settled on the home tab.
    SETTLE_COMPARE(item(QStringLiteral("homeActionsButton"))->scale(), 1.0);
    save(m_window, QStringLiteral("FennRootView-updatePrompt") + ScreenFixture::schemeSuffix(dark));

    ScreenFixture::click(m_window, later);
    SETTLE_VERIFY(!prompt->property("visible").toBool());
    QVERIFY(!updates.shouldPrompt());
    QCOMPARE(m_app->defaults().value(SettingKeys::dismissedUpdate), QStringLiteral("99.1.0"));
    m_releases->clearRoutes();
}

void tst_RootView::avatars_data()
{
    ScreenFixture::schemes();
}

void tst_RootView::avatars()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");

    const auto page = m_screens.open(avatarPage, {}, QStringLiteral("AvatarPage.qml"));
    QVERIFY(page);
    QQuickWindow *window = page.get();
    const auto find = [&](const char *objectName) { return window->findChild<QQuickItem *>(QLatin1String(objectName)); };
    auto *preset = find("presetAvatar");
    auto *remote = find("remoteAvatar");
    auto *placeholder = find("placeholderAvatar");
    preset->setProperty("picture", QVariant::fromValue(AvatarPicture::from(QStringLiteral("preset:4"))));
    remote->setProperty("picture", QVariant::fromValue(AvatarPicture::from(m_artwork.origin() + QStringLiteral("/avatar.png"))));
    placeholder->setProperty("picture", QVariant::fromValue(AvatarPicture::from(std::nullopt)));
    SETTLE_VERIFY_WITH_TIMEOUT(remote->findChild<QQuickItem *>(QStringLiteral("avatarImage"))->isVisible(), 10000);
    save(window, "ProfileAvatar-forms-" + scheme);

    const QImage shot = window->grabWindow();
    const QVariantList palette = evaluate(window, QStringLiteral("FennTheme.avatarColors")).toList();
    QCOMPARE(palette.size(), 8);
    const auto at = [&](QQuickItem *target, QPointF point) { return shot.pixelColor(target->mapToScene(point).toPoint()); };
    const QColor background = window->color();
    for (QQuickItem *avatar : {preset, remote, placeholder}) {
        QCOMPARE(avatar->size(), QSizeF(64, 64));
        // Cut to a circle: the square's corner is the window's.
        QCOMPARE(at(avatar, QPointF(2, 2)).rgb(), background.rgb());
    }
    QCOMPARE(at(preset, QPointF(8, 32)).rgb(), palette[4].value<QColor>().rgb());
    QCOMPARE(at(remote, QPointF(48, 48)).rgb(), QColor(Qt::darkMagenta).rgb());
    QCOMPARE(at(placeholder, QPointF(8, 32)).rgb(), evaluate(window, QStringLiteral("FennTheme.card")).value<QColor>().rgb());

    // The picker: eight cells in palette order, four to a row.
    auto *picker = find("picker");
    QCOMPARE(picker->size(), QSizeF(360, 330));
    for (int index = 0; index < 8; ++index) {
        auto *cell = findItem(window->contentItem(), QStringLiteral("avatarCell%1").arg(index));
        QVERIFY(cell);
        QCOMPARE(at(cell, QPointF(cell->width() / 2, cell->height() / 2 + 22)).rgb(), palette[index].value<QColor>().rgb());
        if (index > 0) {
            auto *previous = findItem(window->contentItem(), QStringLiteral("avatarCell%1").arg(index - 1));
            QCOMPARE(cell->y() > previous->y(), index == 4);
        }
    }
    save(window, "AvatarPickerSheet-" + scheme);

    // The avatar button presents the picker as a sheet.
    auto *button = find("avatarButton");
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(18, 18)).toPoint());
    auto *sheet = window->findChild<QObject *>(QStringLiteral("avatarPickerSheet"));
    SETTLE_VERIFY(sheet->property("opened").toBool());
    QVERIFY(button->property("showPicker").toBool());
    // Centred in the window.
    auto *shown = qobject_cast<QQuickItem *>(sheet->property("contentItem").value<QObject *>());
    QCOMPARE(shown->size(), QSizeF(360, 330));
    SETTLE_COMPARE(shown->mapToScene(QPointF(180, 165)), QPointF(195, 240));
    save(window, "ProfileAvatarButton-pickerShown-" + scheme);
    QTest::keyClick(window, Qt::Key_Escape);
    SETTLE_VERIFY(!button->property("showPicker").toBool());
}

void tst_RootView::emojiDrawInColour_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("font");

    QTest::newRow("alone, body") << QStringLiteral("\U0001F600") << QStringLiteral("fennBody");
    QTest::newRow("in a name, headline") << QStringLiteral("Fiesta \U0001F389 2025") << QStringLiteral("fennHeadline");
    QTest::newRow("flag, title") << QStringLiteral("\U0001F1F2\U0001F1FD") << QStringLiteral("fennTitle");
}

// Emoji in titles and names come from a colour font, not as an empty box in the text colour: on white
// text over black, only a colour glyph leaves saturated pixels.
void tst_RootView::emojiDrawInColour()
{
    QFETCH(QString, line);
    QFETCH(QString, font);

    const auto page = m_screens.open(textPage, {{QStringLiteral("line"), line}}, QStringLiteral("TextPage.qml"));
    QVERIFY(page);
    QQmlExpression themeFont(qmlContext(page.get()), page.get(), QStringLiteral("FennTheme.") + font);
    page->setProperty("lineFont", themeFont.evaluate());
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const auto coloured = [&] {
        const QImage shot = page->grabWindow();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (pixel.hsvSaturation() > 120 && pixel.value() > 120)
                    ++count;
            }
        }
        return count;
    };
    // Pictured whatever the count, so that a failure can be seen.
    int count = 0;
    const bool drawn = tryFor([&] { return (count = coloured()) > 20; }, 5000);
    save(page.get(), QStringLiteral("Emoji-") + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("_")));
    QVERIFY2(drawn, qPrintable(QStringLiteral("%1 coloured pixels").arg(count)));
}

ZZ_WEBENGINE_TEST_MAIN(tst_RootView)
#include "tst_RootView.moc"
