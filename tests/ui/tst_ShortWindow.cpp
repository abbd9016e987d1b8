#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"
#include "platform/Defaults.h"
#include "playback/MusicPlayer.h"
#include "session/UpdatePrompt.h"
#include "session/AccountOverlay.h"
#include "updater/UpdateStore.h"

#include "AudioFixtures.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "LoopbackTls.h"
#include "ScreenFixture.h"
#include "Settle.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

constexpr auto named = &ScreenFixture::named;

// The update page on a stack, as the settings list pushes it, in a window as short as the test makes it.
const QByteArray updatePageWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: 640
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
        Component.onCompleted: stack.push(page, {}, StackView.Immediate)
    }
    Component {
        id: page
        UpdatePage {}
    }
}
)";

// The avatar picker's sheet over a window of the test's height.
const QByteArray avatarPickerWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: %1
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    FennSheet {
        objectName: "avatarPickerSheet"
        presented: true
        content: AvatarPickerSheet {
            account: App.account
        }
    }
}
)";

const QString releasesPath = QStringLiteral("/api/ota/linux/releases");

// A text of `words` words, each 4 to 12 letters.
QString longText(int words)
{
    QStringList text;
    for (int word = 0; word < words; ++word)
        text << QString(4 + word % 9, QLatin1Char('a' + word % 26));
    return text.join(QLatin1Char(' '));
}

// Where a rounded shape drawn at `area` (scene pixels, corners of `radius`) shows a seam: a line across its
// top band or down its left band whose pixels jump from their neighbour's, as happens where a scaled
// rectangle's corners meet its sides. Empty when its face is smooth.
QString seamIn(const QImage &picture, const QRectF &area, qreal radius)
{
    const auto jump = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    const int row = int(area.top() + 0.45 * radius);
    const int column = int(area.left() + 0.45 * radius);
    for (int x = int(area.left() + 0.3 * radius) + 1; x < int(area.right() - 0.3 * radius); ++x) {
        if (jump(picture.pixel(x - 1, row), picture.pixel(x, row)) > 10)
            return QStringLiteral("across the top at x %1").arg(x);
    }
    for (int y = int(area.top() + 0.3 * radius) + 1; y < int(area.bottom() - 0.3 * radius); ++y) {
        if (jump(picture.pixel(column, y - 1), picture.pixel(column, y)) > 10)
            return QStringLiteral("down the side at y %1").arg(y);
    }
    return {};
}

} // namespace

// The application's window made shorter than its design, as a short screen or the user makes it: every tab,
// the full player, each sheet, the sign-in and onboarding screens and the prompts fit, and their last control
// can be reached. Pictured at each height as build/screenshots/ShortWindow-<height>-<what>.png.
class tst_ShortWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void tabs_data();
    void tabs();
    void fullPlayer_data();
    void fullPlayer();
    void playerSheets_data();
    void playerSheets();
    void rootSheets_data();
    void rootSheets();
    void accountScreens_data();
    void accountScreens();
    void updatePrompt_data();
    void updatePrompt();
    void updatePage_data();
    void updatePage();

private:
    void resize(int height);
    // A newer release with a long message, as the release service offers it.
    void offerRelease();
    // The item's whole area lies in the window.
    bool inWindow(QQuickItem *item) const;
    // An item of the sheets over the window by name, the window's own content left out.
    QQuickItem *overlayItem(const QString &name) const;
    QQuickItem *openPlayer();
    void save(int height, const QString &what) const
    {
        ScreenFixture::save(m_window, QStringLiteral("ShortWindow-%1-%2").arg(height).arg(what));
    }

    QTemporaryDir m_files;
    std::unique_ptr<FakeHttpServer> m_releases;
    ScreenFixture m_screens;
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
    QObject *m_root = nullptr;
};

void tst_ShortWindow::initTestCase()
{
    FastAnimations::install();
    ScreenFixture::closeServices();
    m_releases = std::make_unique<FakeHttpServer>(LoopbackTls::serverConfiguration());
    LoopbackTls::trustInClients();
    qputenv("ZEDUZIZUZ_RELEASES_URL", m_releases->origin().toUtf8());
    const QString tone = m_files.filePath(QStringLiteral("tone.wav"));
    QVERIFY(AudioFixtures::write(tone, AudioFixtures::Format::Wav, 60));

    m_app = &m_screens.start();
    QVERIFY(m_window = m_screens.loadMain());
    m_root = m_window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(m_root);
    // On the tests' 1920 × 1080 screen the window has its designed size.
    QCOMPARE(m_window->size(), QSize(390, 844));

    // A queue longer than any sheet shows, so that the mini player and the queue have something to show.
    QList<Track> queue;
    for (int index = 0; index < 14; ++index)
        queue << testTrack({.url = QUrl::fromLocalFile(tone),
                            .title = QStringLiteral("Canción número %1 con un título largo").arg(index + 1),
                            .artist = QStringLiteral("Mariachi Vargas")});
    m_app->player()->play(queue.first(), queue);
    SETTLE_VERIFY_WITH_TIMEOUT(m_app->player()->isPlaying(), 10000);
    m_app->player()->toggle();
    SETTLE_VERIFY(!m_app->player()->isPlaying());
}

void tst_ShortWindow::cleanupTestCase()
{
    m_screens.stop();
}

void tst_ShortWindow::cleanup()
{
    m_root->setProperty("showPlayer", false);
    m_root->setProperty("showRecognition", false);
    m_root->setProperty("overlay", int(AccountOverlay::None));
    m_root->setProperty("tab", 0);
    SETTLE_VERIFY(!m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen")));
    m_window->resize(390, 844);
}

void tst_ShortWindow::resize(int height)
{
    m_window->resize(390, height);
    auto *rootView = qobject_cast<QQuickItem *>(m_root);
    SETTLE_COMPARE(rootView->height(), qreal(height));
}

void tst_ShortWindow::offerRelease()
{
    const QJsonObject release{{QStringLiteral("tag_name"), QStringLiteral("v99.1.0")},
                              {QStringLiteral("download_url"), m_releases->origin() + QStringLiteral("/zeduzizuz.tar.gz")},
                              {QStringLiteral("sha256"), QString(64, QLatin1Char('0'))},
                              {QStringLiteral("message"), longText(300)}};
    m_releases->route(releasesPath, FakeReply::json(QJsonDocument(release).toJson(QJsonDocument::Compact)));
}

bool tst_ShortWindow::inWindow(QQuickItem *item) const
{
    if (!item || !item->isVisible())
        return false;
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF window(0, 0, m_window->width(), m_window->height());
    const bool inside = window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(area);
    if (!inside)
        qWarning() << item->objectName() << area << "is not inside" << window;
    return inside;
}

QQuickItem *tst_ShortWindow::overlayItem(const QString &name) const
{
    for (QQuickItem *layer : m_window->contentItem()->childItems()) {
        if (!named(layer, QStringLiteral("rootView")).isEmpty())
            continue;
        for (QQuickItem *found : named(layer, name))
            if (found->isVisible())
                return found;
    }
    return nullptr;
}

QQuickItem *tst_ShortWindow::openPlayer()
{
    m_root->setProperty("showPlayer", true);
    QQuickItem *screen = nullptr;
    [&] { SETTLE_VERIFY(screen = m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen"))); }();
    [&] { SETTLE_VERIFY(m_window->findChild<QObject *>(QStringLiteral("fullPlayerSheet"))->property("opened").toBool()); }();
    return screen;
}

void tst_ShortWindow::tabs_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("screen");
    for (const int height : {700, 640, 600}) {
        const QStringList screens{QStringLiteral("HomeScreen"), QStringLiteral("SearchScreen"),
                                  QStringLiteral("LibraryScreen"), QStringLiteral("SettingsScreen")};
        for (int tab = 0; tab < screens.size(); ++tab)
            QTest::addRow("%d %s", height, qPrintable(screens.at(tab))) << height << tab << screens.at(tab);
    }
}

// The bar and the mini player stay at the window's foot; the tab's screen takes what is left, and scrolls.
void tst_ShortWindow::tabs()
{
    QFETCH(int, height);
    QFETCH(int, tab);
    QFETCH(QString, screen);
    resize(height);
    m_root->setProperty("tab", tab);
    QQuickItem *shown = nullptr;
    SETTLE_VERIFY(shown = m_window->findChild<QQuickItem *>(screen));
    QQuickItem *bar = m_window->findChild<QQuickItem *>(QStringLiteral("bottomNavigation"));
    QQuickItem *mini = m_window->findChild<QQuickItem *>(QStringLiteral("MiniPlayer"));
    QVERIFY(inWindow(bar));
    QVERIFY(inWindow(mini));
    QCOMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), qreal(height));
    QVERIFY(inWindow(shown));
    QCOMPARE(shown->mapToScene(QPointF(0, shown->height())).y(), mini->mapToScene(QPointF()).y());
    QTest::qWait(300);
    save(height, screen);
}

void tst_ShortWindow::fullPlayer_data()
{
    QTest::addColumn<int>("height");
    for (const int height : {844, 700, 640, 600})
        QTest::addRow("%d", height) << height;
}

// At its designed height nothing moves; shorter, the sheet stays in the window and its fixed stack is scaled
// down alike, every control in view.
void tst_ShortWindow::fullPlayer()
{
    QFETCH(int, height);
    resize(height);
    QQuickItem *screen = openPlayer();
    QVERIFY(screen);
    QVERIFY(inWindow(screen));
    QCOMPARE(screen->height(), qreal(height));
    QQuickItem *stack = overlayItem(QStringLiteral("fullPlayerStack"));
    QVERIFY(stack);
    // Centred, to the whole pixel.
    QVERIFY(qAbs(stack->y() + stack->height() / 2 - height / 2.0) <= 0.5);
    if (height == 844)
        QCOMPARE(stack->scale(), 1.0);
    else if (height <= 640)
        QVERIFY2(stack->scale() < 1 && stack->scale() > 0.8, qPrintable(QString::number(stack->scale())));
    QCOMPARE(overlayItem(QStringLiteral("fullPlayerArtwork"))->size(), QSizeF(300, 300));
    for (const char *name : {"closePlayerButton", "headerMoreButton", "trackMenuButton", "seekBar", "shuffleButton",
                             "playPauseButton", "repeatButton", "queueButton", "sleepTimerButton", "lyricsButton"})
        QVERIFY2(inWindow(overlayItem(QLatin1String(name))), name);
    QTest::qWait(300);
    save(height, QStringLiteral("FullPlayer"));
    // However scaled, the artwork's placeholder and the controls' rounded faces are drawn without seams.
    const QImage picture = m_window->grabWindow();
    QQuickItem *artwork = overlayItem(QStringLiteral("fullPlayerArtwork"));
    const QString artworkSeam = seamIn(picture, artwork->mapRectToScene(QRectF(0, 0, 300, 300)), 66 * stack->scale());
    QVERIFY2(artworkSeam.isEmpty(), qPrintable(QStringLiteral("artwork: ") + artworkSeam));
    for (const char *name : {"downloadButton", "favoriteButton", "trackMenuButton", "shuffleButton", "previousButton",
                             "nextButton", "repeatButton", "queueButton", "sleepTimerButton", "lyricsButton"}) {
        const auto *face = overlayItem(QLatin1String(name))->property("background").value<QQuickItem *>();
        QVERIFY2(face, name);
        const QRectF area = face->mapRectToScene(QRectF(0, 0, face->width(), face->height()));
        const QString seam = seamIn(picture, area, face->property("radius").toReal() * stack->scale());
        QVERIFY2(seam.isEmpty(), qPrintable(QLatin1String(name) + QStringLiteral(": ") + seam));
    }
    // A face drawn whole first still follows its control: shuffle turned on shows at once.
    const auto *shuffleFace = overlayItem(QStringLiteral("shuffleButton"))->property("background").value<QQuickItem *>();
    const QPoint inFace = shuffleFace->mapToScene(QPointF(shuffleFace->width() / 2, shuffleFace->height() * 0.2)).toPoint();
    const bool shuffled = m_app->player()->shuffleEnabled();
    ScreenFixture::click(m_window, overlayItem(QStringLiteral("shuffleButton")));
    SETTLE_VERIFY(m_app->player()->shuffleEnabled() != shuffled);
    SETTLE_VERIFY(m_window->grabWindow().pixel(inFace) != picture.pixel(inFace));
    ScreenFixture::click(m_window, overlayItem(QStringLiteral("shuffleButton")));
    SETTLE_VERIFY(m_app->player()->shuffleEnabled() == shuffled);
    // Its controls take clicks where they are drawn: the queue opens.
    ScreenFixture::click(m_window, overlayItem(QStringLiteral("queueButton")));
    SETTLE_VERIFY(screen->property("showQueue").toBool());
}

void tst_ShortWindow::playerSheets_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("designed");
    for (const int height : {700, 640, 600}) {
        QTest::addRow("%d queue", height) << height << "showQueue" << "queueSheet" << "QueueSheet" << 560;
        QTest::addRow("%d lyrics", height) << height << "showLyrics" << "lyricsSheet" << "LyricsSheet" << 650;
        QTest::addRow("%d equalizer", height) << height << "showEqualizer" << "equalizerSheet" << "EqualizerScreen" << 420;
        QTest::addRow("%d track information", height) << height << "showTrackInfo" << "trackInfoSheet" << "TrackInfoSheet" << 560;
        QTest::addRow("%d sleep timer", height) << height << "showTimer" << "sleepTimerAlert" << "" << 0;
    }
}

// Each sheet over the player keeps its designed height where the window holds it, else the window's.
void tst_ShortWindow::playerSheets()
{
    QFETCH(int, height);
    QFETCH(QString, flag);
    QFETCH(QString, popup);
    QFETCH(QString, content);
    QFETCH(int, designed);
    resize(height);
    QQuickItem *screen = openPlayer();
    QVERIFY(screen);
    screen->setProperty(qPrintable(flag), true);
    QObject *sheet = m_window->findChild<QObject *>(popup);
    QVERIFY(sheet);
    SETTLE_VERIFY(sheet->property("opened").toBool());
    auto *body = sheet->property("contentItem").value<QQuickItem *>();
    QVERIFY(inWindow(body));
    if (!content.isEmpty()) {
        QQuickItem *shown = overlayItem(content);
        QVERIFY(inWindow(shown));
        QCOMPARE(shown->height(), qreal(std::min(designed, height)));
    } else {
        const QList<QQuickItem *> buttons = named(body, QStringLiteral("alertButton0")) + named(body, QStringLiteral("alertButton1"));
        QVERIFY(!buttons.isEmpty());
        for (QQuickItem *button : buttons)
            QVERIFY(inWindow(button));
    }
    QTest::qWait(300);
    save(height, popup);
}

void tst_ShortWindow::rootSheets_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("what");
    for (const int height : {700, 640, 600}) {
        QTest::addRow("%d recognition", height) << height << "recognition";
        QTest::addRow("%d avatar picker", height) << height << "avatarPicker";
    }
}

// The song recognition (650 tall) and the avatar picker over the window.
void tst_ShortWindow::rootSheets()
{
    QFETCH(int, height);
    QFETCH(QString, what);
    resize(height);
    QObject *sheet = nullptr;
    if (what == QLatin1String("recognition")) {
        m_root->setProperty("showRecognition", true);
        SETTLE_VERIFY((sheet = m_window->findChild<QObject *>(QStringLiteral("recognitionSheet")))
                      && sheet->property("opened").toBool());
        QQuickItem *screen = overlayItem(QStringLiteral("MusicRecognitionScreen"));
        QVERIFY(inWindow(screen));
        QCOMPARE(screen->height(), qreal(std::min(650, height)));
        QVERIFY(inWindow(overlayItem(QStringLiteral("recognitionBackButton"))));
        QVERIFY(inWindow(overlayItem(QStringLiteral("listenButton"))));
    } else {
        // Offered to a signed-in user; here alone in a window as short as the test's.
        const auto window = m_screens.open(QByteArray(avatarPickerWindow).replace("%1", QByteArray::number(height)), {},
                                           QStringLiteral("AvatarPickerWindow.qml"));
        QVERIFY(window);
        SETTLE_VERIFY((sheet = window->findChild<QObject *>(QStringLiteral("avatarPickerSheet")))
                      && sheet->property("opened").toBool());
        auto *picker = window->findChild<QQuickItem *>(QStringLiteral("AvatarPickerSheet"));
        QVERIFY(picker);
        const QRectF area = picker->mapRectToScene(QRectF(0, 0, picker->width(), picker->height()));
        QVERIFY(QRectF(0, 0, 390, height).contains(area));
        QTest::qWait(300);
        ScreenFixture::save(window.get(), QStringLiteral("ShortWindow-%1-%2").arg(height).arg(what));
        return;
    }
    auto *body = sheet->property("contentItem").value<QQuickItem *>();
    QVERIFY(inWindow(body));
    QTest::qWait(300);
    save(height, what);
}

void tst_ShortWindow::accountScreens_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("overlay");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("lastControl");
    for (const int height : {700, 640, 600}) {
        QTest::addRow("%d sign-in", height) << height << int(AccountOverlay::SignIn) << "signInLayer" << "AuthScreen"
                                            << "modeSwitch";
        QTest::addRow("%d onboarding", height) << height << int(AccountOverlay::Onboarding) << "onboardingLayer"
                                               << "ArtistOnboardingScreen" << "continueButton";
    }
}

// The account's screens over the window: whole, with their last control in the window.
void tst_ShortWindow::accountScreens()
{
    QFETCH(int, height);
    QFETCH(int, overlay);
    QFETCH(QString, layer);
    QFETCH(QString, screen);
    QFETCH(QString, lastControl);
    resize(height);
    m_root->setProperty("overlay", overlay);
    QQuickItem *shown = nullptr;
    SETTLE_VERIFY(shown = m_window->findChild<QQuickItem *>(screen));
    SETTLE_COMPARE(m_window->findChild<QQuickItem *>(layer)->opacity(), 1.0);
    QVERIFY(inWindow(shown));
    QVERIFY(inWindow(m_window->findChild<QQuickItem *>(lastControl)));
    QTest::qWait(300);
    save(height, screen);
}

void tst_ShortWindow::updatePrompt_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    const QString longVersion = QStringLiteral("ZeduZizuz 1.0.9%1 está disponible. Se instalará y reiniciará automáticamente.")
                                    .arg(QString(5000, QLatin1Char('7')));
    for (const int height : {844, 700, 640, 600}) {
        QTest::addRow("%d short", height) << height << QString() << "updatePrompt";
        QTest::addRow("%d very long version", height) << height << longVersion << "updatePrompt-longVersion";
        QTest::addRow("%d long message", height) << height << longText(900) << "updatePrompt-longMessage";
    }
}

// The prompt keeps a margin of the window around it, whatever it holds: its texts scroll, its buttons stay.
void tst_ShortWindow::updatePrompt()
{
    QFETCH(int, height);
    QFETCH(QString, message);
    QFETCH(QString, name);
    resize(height);
    UpdateStore &updates = *m_app->updates();
    m_app->defaults().remove(SettingKeys::dismissedUpdate.name);
    offerRelease();
    QCoro::waitFor(updates.check(true));
    QVERIFY(updates.shouldPrompt());
    QObject *prompt = m_window->findChild<QObject *>(QStringLiteral("updatePrompt"));
    SETTLE_VERIFY(prompt->property("opened").toBool());
    // Texts longer than any release may now carry, as the prompt would hold them.
    prompt->setProperty("message", message.isEmpty() ? m_app->updatePrompt()->message() : message);

    auto *body = prompt->property("contentItem").value<QQuickItem *>();
    QVERIFY(body);
    QQuickItem *texts = named(body, QStringLiteral("alertTexts")).value(0);
    QVERIFY(texts);
    SETTLE_COMPARE(texts->property("interactive").toBool(), !message.isEmpty());
    const QRectF area = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
    QVERIFY2(area.top() >= 24 && area.bottom() <= height - 24,
             qPrintable(QStringLiteral("%1 to %2").arg(area.top()).arg(area.bottom())));
    for (const QString &button : {QStringLiteral("alertButton0"), QStringLiteral("alertButton1")}) {
        QQuickItem *shown = named(body, button).value(0);
        QVERIFY(inWindow(shown));
        QVERIFY(shown->property("activeFocusOnTab").toBool());
    }
    QTest::qWait(300);
    save(height, name);

    // The buttons still work: "Después" closes it.
    ScreenFixture::click(m_window, named(body, QStringLiteral("alertButton0")).value(0));
    SETTLE_VERIFY(!prompt->property("visible").toBool());
}

void tst_ShortWindow::updatePage_data()
{
    QTest::addColumn<int>("height");
    for (const int height : {640, 600})
        QTest::addRow("%d", height) << height;
}

// A release's long message scrolls in its own place on the update page; the buttons under it stay in view.
void tst_ShortWindow::updatePage()
{
    QFETCH(int, height);
    UpdateStore &updates = *m_app->updates();
    offerRelease();
    // Checked once in a while: the prompt's test may have checked first, with the same release.
    QCoro::waitFor(updates.check(true));
    m_root->findChild<QObject *>(QStringLiteral("updatePrompt"))->setProperty("visible", false);
    const auto window = m_screens.open(updatePageWindow, {}, QStringLiteral("UpdatePageWindow.qml"));
    QVERIFY(window);
    window->resize(390, height);
    QQuickItem *page = nullptr;
    SETTLE_VERIFY(page = window->findChild<QQuickItem *>(QStringLiteral("UpdatePage")));
    SETTLE_COMPARE(page->height(), qreal(height));
    QQuickItem *message = window->findChild<QQuickItem *>(QStringLiteral("updateMessage"));
    QQuickItem *scroller = window->findChild<QQuickItem *>(QStringLiteral("updateMessageScroller"));
    QVERIFY(message && scroller);
    QVERIFY2(message->height() > scroller->height(),
             qPrintable(QStringLiteral("%1 in %2: %3")
                            .arg(message->height())
                            .arg(scroller->height())
                            .arg(message->property("text").toString().left(80))));
    QVERIFY(scroller->property("interactive").toBool());
    const QRectF shown(0, 0, window->width(), window->height());
    for (const char *name : {"checkButton", "updateButton"}) {
        QQuickItem *button = window->findChild<QQuickItem *>(QLatin1String(name));
        QVERIFY(button && button->isVisible());
        QVERIFY2(shown.contains(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))), name);
    }
    QTest::qWait(300);
    ScreenFixture::save(window.get(), QStringLiteral("ShortWindow-%1-UpdatePage-longMessage").arg(height));
}

ZZ_WEBENGINE_TEST_MAIN(tst_ShortWindow)
#include "tst_ShortWindow.moc"
