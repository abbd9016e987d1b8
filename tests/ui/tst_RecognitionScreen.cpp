/*
 * Drives the recognition screen in QML over a MusicRecognitionStore built from test parts.
 * HeldCapture supplies the audio input, microphone access is desktop or denied, and a
 * ScriptedSongMatcher holds each lookup until the test answers it. show() builds a store and opens
 * it in screenPage through ScreenFixture. Tests click buttons, wait with the SETTLE macros, then
 * check item properties, pixel colours and contrast and save screenshots. The last test loads the
 * full main QML with the application's own store, reading audio from a source named in an
 * environment variable and answering lookups from the local HTTP server.
 */
#include "app/ZeduZizuzApp.h"
#include "platform/Defaults.h"
#include "recognition/AudioCapture.h"
#include "recognition/DesktopMicrophoneAccess.h"
#include "recognition/MusicRecognitionStore.h"

#include "AudioFixtures.h"
#include "EnvironmentOverride.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ScriptedSongMatcher.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"
#include "PromptTry.h"
#include "Settle.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

#include <optional>

// Registers the statically linked QML plugin so the screen page's module import resolves.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// The screen alone in a window of the sheet's size.
const QByteArray screenPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: page
    property MusicRecognitionStore store
    property int dismissals: 0
    width: 390
    height: 650
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    MusicRecognitionScreen {
        anchors.fill: parent
        recognition: page.store
        onDismiss: page.dismissals += 1
    }
}
)";

// An input that starts at once (or fails to, when told) and hears what the test makes it hear.
class HeldCapture : public AudioCapture
{
public:
    // Starts without waiting; with fails set it reports failure and stays stopped, which the
    // "microphoneFailed" row relies on.
    QCoro::Task<bool> start() override
    {
        running = !fails;
        co_return !fails;
    }
    void stop() override { running = false; }

    // `seconds` of 11.025 kHz mono noise, as a running input would hand on.
    void hear(int seconds)
    {
        constexpr int rate = 11025;
        // Two bytes per 16-bit sample, so 12 seconds is 132300 samples, or 264600 bytes. The
        // qsizetype cast keeps the product out of int range.
        QByteArray samples(qsizetype(seconds) * rate * 2, Qt::Uninitialized);
        auto *values = reinterpret_cast<qint16 *>(samples.data());
        for (qsizetype i = 0; i < qsizetype(seconds) * rate; ++i)
            values[i] = qint16(int(m_noise.bounded(20000)) - 10000);
        // Rate 11025 with one channel.
        emit captured({samples, rate, 1});
    }

    bool running = false;
    bool fails = false;

private:
    // The fixed seed gives the same noise on every run.
    QRandomGenerator m_noise{11};
};

// A user who said no to the microphone.
class DeniedMicrophone : public MicrophoneAccess
{
public:
    // Reports denied and refuses every request; only the "microphoneRefused" row uses it.
    Status authorizationStatus() const override { return Status::denied; }
    QCoro::Task<bool> requestAccess() override { co_return false; }
};

QByteArray png(QColor colour)
{
    return ScreenFixture::png(colour);
}

// Wraps result objects in an ok-status envelope, and an empty argument gives an empty results
// array.
QByteArray lookupAnswer(const QByteArray &results)
{
    return R"({"status":"ok","results":[)" + results + "]}";
}

const QString lookupPath = QStringLiteral("/v2/lookup");

} // namespace

class tst_RecognitionScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void states_data();
    void states();
    void tappingWhileListeningStops();
    void backStopsAndDismisses();
    void listensInTheRootViewsSheet();

private:
    // Owns one shown screen's store and window for the length of a test.
    struct Shown
    {
        // Shared with the matcher made in show(), so the test can see and answer waiting lookups.
        std::shared_ptr<ScriptedSongMatcher::Script> script = std::make_shared<ScriptedSongMatcher::Script>();
        // Not owned: the store owns the capture, so this pointer is valid only while store lives.
        HeldCapture *capture = nullptr;
        std::unique_ptr<MusicRecognitionStore> store;
        std::unique_ptr<QQuickWindow> window;

        // Finds an item by objectName anywhere in the window, or returns nullptr.
        QQuickItem *item(const char *name) const { return window->findChild<QQuickItem *>(QLatin1String(name)); }
        ~Shown()
        {
            window.reset(); // its screen stops the store on the way out
        }
    };

    std::unique_ptr<Shown> show(bool microphoneDenied = false);
    static void click(QQuickWindow *window, QQuickItem *item) { ScreenFixture::click(window, item); }
    static QColor themeColour(QObject *context, const char *name) { return ScreenFixture::themeColour(context, name); }
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }

    // Serves both the lookup route and the cover artwork.
    FakeHttpServer m_service;
    QTemporaryDir m_folder;
    // A copy of the cover saved as a local file for the "resultNoArtwork" row.
    QString m_localCover;
    ScreenFixture m_screens;
    // Set by initTestCase from the fixture and used to reach the app's defaults.
    ZeduZizuzApp *m_app = nullptr;
};

void tst_RecognitionScreen::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    // The lookup service and the artwork both come from the fake.
    qputenv("ZEDUZIZUZ_RECOGNITION_URL", m_service.origin().toUtf8());
    qputenv("ZEDUZIZUZ_RECOGNITION_KEY", "clave-de-prueba");
    // The served cover is dark cyan, the colour "resultArtwork" expects in the artwork's corner.
    m_service.route(QStringLiteral("/art/cover.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkCyan), 0, false});
    m_localCover = m_folder.filePath(QStringLiteral("cover.png"));
    // The same picture on disk, which "resultNoArtwork" uses and expects never to be drawn.
    QVERIFY(QImage::fromData(png(Qt::darkCyan)).save(m_localCover));

    m_app = &m_screens.start();
}

void tst_RecognitionScreen::cleanupTestCase()
{
    m_screens.stop();
}

void tst_RecognitionScreen::init()
{
    // Clears the stored "theme" value and the server's recorded requests before each test.
    m_app->defaults().remove(QStringLiteral("theme"));
    m_service.clearRequests();
}

std::unique_ptr<tst_RecognitionScreen::Shown> tst_RecognitionScreen::show(bool microphoneDenied)
{
    auto shown = std::make_unique<Shown>();
    auto capture = std::make_unique<HeldCapture>();
    // The raw pointer is taken before the capture moves into the store.
    shown->capture = capture.get();
    std::unique_ptr<MicrophoneAccess> access;
    if (microphoneDenied)
        access = std::make_unique<DeniedMicrophone>();
    else
        access = std::make_unique<DesktopMicrophoneAccess>();
    // The store takes ownership of access, capture and matcher; the matcher shares shown->script
    // with the test.
    shown->store = std::make_unique<MusicRecognitionStore>(std::move(access), std::move(capture),
                                                           std::make_unique<ScriptedSongMatcher>(shown->script));
    // The store goes in as the page's store property.
    shown->window = m_screens.open(screenPage,
                                   {{QStringLiteral("store"), QVariant::fromValue(static_cast<QObject *>(shown->store.get()))}},
                                   QStringLiteral("RecognitionPage.qml"));
    return shown;
}

// Each state appears in dark and light, 20 rows in all. An empty symbol means the listen button is
// hidden, so the symbol is not compared.
void tst_RecognitionScreen::states_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("result");

    const QString listening = QStringLiteral("Escuchando\u2026");
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("new %s", scheme) << "new" << dark << "shazam.logo.fill"
                                        << QStringLiteral("Toca el botón y acerca el equipo a la música.") << false;
        QTest::addRow("listening %s", scheme) << "listening" << dark << "waveform" << listening << false;
        QTest::addRow("still listening %s", scheme)
            << "stillListening" << dark << "waveform" << QStringLiteral("Sigo escuchando\u2026") << false;
        // Stopped by a tap after a stretch with no match: the button offers to listen again, the last word stays.
        QTest::addRow("stopped after listening %s", scheme)
            << "stoppedAfterListening" << dark << "shazam.logo.fill" << QStringLiteral("Sigo escuchando\u2026") << false;
        QTest::addRow("result with artwork %s", scheme)
            << "resultArtwork" << dark << QString() << QStringLiteral("Canción identificada") << true;
        QTest::addRow("result without artwork %s", scheme)
            << "resultNoArtwork" << dark << QString() << QStringLiteral("Canción identificada") << true;
        QTest::addRow("no match %s", scheme)
            << "noMatch" << dark << "shazam.logo.fill" << QStringLiteral("No se encontró coincidencia.") << false;
        // A match with no title counts as no result: the listen button stays while the message
        // says identified.
        QTest::addRow("match without title %s", scheme)
            << "matchWithoutTitle" << dark << "shazam.logo.fill" << QStringLiteral("Canción identificada") << false;
        // The microphone messages are the store's own constants.
        QTest::addRow("microphone refused %s", scheme)
            << "microphoneRefused" << dark << "shazam.logo.fill" << MusicRecognitionStore::accessRefusedMessage << false;
        QTest::addRow("microphone failed %s", scheme)
            << "microphoneFailed" << dark << "shazam.logo.fill" << MusicRecognitionStore::startFailedMessage << false;
    }
}

// Each state of the store as the screen shows it, pictured for review.
void tst_RecognitionScreen::states()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(QString, symbol);
    QFETCH(QString, message);
    QFETCH(bool, result);

    m_screens.setScheme(dark);
    // Only the refused row uses denied access.
    const std::unique_ptr<Shown> shown = show(state == QLatin1String("microphoneRefused"));
    QVERIFY(shown->window);
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));

    // The microphone rows click once, then expect the row's message with nothing listening or
    // running.
    if (state.startsWith(QLatin1String("microphone"))) {
        shown->capture->fails = state == QLatin1String("microphoneFailed");
        click(shown->window.get(), shown->item("listenButton"));
        SETTLE_COMPARE(shown->store->message(), message);
        QVERIFY(!shown->store->listening());
        QVERIFY(!shown->capture->running);
    } else if (state != QLatin1String("new")) {
        click(shown->window.get(), shown->item("listenButton"));
        SETTLE_VERIFY(shown->store->listening());
        QVERIFY(shown->capture->running);
    }
    // An empty match means the lookup is answered with no answer at all, which leaves the store
    // listening with "Sigo escuchando…". An empty SongMatch instead gives "No se encontró
    // coincidencia.".
    std::optional<SongMatch> match;
    if (state == QLatin1String("resultArtwork"))
        match = SongMatch{MatchedSong{QStringLiteral("Cielito lindo"), QStringLiteral("Ana & Beto"),
                                      QUrl(m_service.origin() + QStringLiteral("/art/cover.png"))}};
    else if (state == QLatin1String("resultNoArtwork"))
        // No artist: an empty line. A picture on disk is never loaded, so the placeholder stays.
        match = SongMatch{MatchedSong{QStringLiteral("Bésame mucho"), std::nullopt, QUrl::fromLocalFile(m_localCover)}};
    else if (state == QLatin1String("noMatch"))
        match = SongMatch{};
    else if (state == QLatin1String("matchWithoutTitle"))
        match = SongMatch{MatchedSong{std::nullopt, QStringLiteral("Ana"), std::nullopt}};
    const bool stopped = state == QLatin1String("stoppedAfterListening");
    // 12 seconds of noise make the store send one lookup; the test waits up to 10000 ms for it and
    // then answers. The plain "listening" row hears nothing and keeps "Escuchando…".
    if (match || state == QLatin1String("stillListening") || stopped) {
        shown->capture->hear(12);
        SETTLE_COMPARE_WITH_TIMEOUT(shown->script->waiting.size(), 1, 10000);
        shown->script->answer(match);
        SETTLE_COMPARE(shown->store->message(), message);
    }
    // A second tap while listening stops it and keeps the last message.
    if (stopped) {
        click(shown->window.get(), shown->item("listenButton"));
        SETTLE_VERIFY(!shown->store->listening());
        QVERIFY(!shown->capture->running);
    }

    // Waits for the artwork loader to hold an image before the screenshot.
    if (state == QLatin1String("resultArtwork"))
        SETTLE_VERIFY_WITH_TIMEOUT(shown->item("recognitionArtwork")->findChild<QObject *>(QStringLiteral("recognitionArtworkLoader"))->property("hasImage").toBool(), 10000);
    // Saved as, for example, "MusicRecognitionScreen-noMatch-dark".
    save(shown->window.get(), QStringLiteral("MusicRecognitionScreen-%1-%2").arg(state, dark ? "dark" : "light"));
    // The back arrow shows on the orange glow behind it (orange on it was 1.97:1 in the light).
    const double back = ScreenFixture::strongestContrast(shown->window->grabWindow(), shown->item("recognitionBackButton"));
    // A contrast ratio of at least 3:1.
    QVERIFY2(back >= 3, qPrintable(QString::number(back)));

    QQuickItem *listen = shown->item("listenButton");
    // The result view and the listen button never show together.
    QCOMPARE(listen->isVisible(), !result);
    QCOMPARE(shown->item("recognitionArtwork")->isVisible(), result);
    QCOMPARE(shown->item("recognitionTitle")->isVisible(), result);
    QCOMPARE(shown->item("recognitionMessage")->property("text").toString(), message);
    if (!symbol.isEmpty())
        QCOMPARE(shown->item("listenSymbol")->property("name").toString(), symbol);

    QQuickItem *artwork = shown->item("recognitionArtwork");
    // A point 30 units inside the artwork's corner, in scene coordinates.
    const QPointF corner = artwork->mapToScene(QPointF(30, 30));
    if (state == QLatin1String("resultArtwork")) {
        QCOMPARE(shown->item("recognitionArtist")->property("text").toString(), QStringLiteral("Ana & Beto"));
        ZZ_TRY_COMPARE(shown->window->grabWindow().pixelColor(corner.toPoint()), QColor(Qt::darkCyan));
        // The artwork is 210x210.
        QCOMPARE(artwork->size(), QSizeF(210, 210));
    } else if (state == QLatin1String("resultNoArtwork")) {
        QCOMPARE(shown->item("recognitionArtist")->property("text").toString(), QString());
        // With no image loaded, the corner shows the theme's card colour.
        QCOMPARE(shown->window->grabWindow().pixelColor(corner.toPoint()), themeColour(shown->window.get(), "card"));
    }
    if (!result) {
        // The inner circle is the brand's orange, under the symbol's edge.
        const QImage shot = shown->window->grabWindow();
        // x = 110 is the centre of the 220-wide button and y = 44 is 66 above it.
        const QPointF inner = listen->mapToScene(QPointF(110, 110 - 66));
        QCOMPARE(shot.pixelColor(inner.toPoint()), themeColour(shown->window.get(), "orange"));
        QCOMPARE(listen->width(), 220.0);
    }
    // The gradient: the top tinted towards orange, the bottom the plain background.
    const QImage shot = shown->window->grabWindow();
    const QColor background = themeColour(shown->window.get(), "background");
    // Three pixels above the bottom edge, at the horizontal centre.
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 3), background);
    const QColor orange = themeColour(shown->window.get(), "orange");
    const QColor top = shot.pixelColor(shot.width() / 2, 0);
    // Each top-centre channel must be within 4 of 0.32 orange + 0.68 background. A red of 255 over
    // 0 must read about 82. The loop calls QColor::red, green and blue through member pointers.
    for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue})
        QVERIFY2(qAbs((top.*channel)() - qRound(0.32 * (orange.*channel)() + 0.68 * (background.*channel)())) <= 4,
                 qPrintable(top.name()));

}

// Listens, lets one lookup come back with no answer, then taps to stop. The symbol returns to its
// idle one and the last message stays.
void tst_RecognitionScreen::tappingWhileListeningStops()
{
    const std::unique_ptr<Shown> shown = show();
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    click(shown->window.get(), shown->item("listenButton"));
    SETTLE_VERIFY(shown->store->listening());
    shown->capture->hear(12);
    SETTLE_COMPARE_WITH_TIMEOUT(shown->script->waiting.size(), 1, 10000);
    // No answer keeps listening going, with "Sigo escuchando…".
    shown->script->answer(std::nullopt);
    SETTLE_COMPARE(shown->store->message(), QStringLiteral("Sigo escuchando\u2026"));

    click(shown->window.get(), shown->item("listenButton"));
    SETTLE_VERIFY(!shown->store->listening());
    QVERIFY(!shown->capture->running);
    QCOMPARE(shown->item("listenSymbol")->property("name").toString(), QStringLiteral("shazam.logo.fill"));
    QCOMPARE(shown->item("recognitionMessage")->property("text").toString(), QStringLiteral("Sigo escuchando\u2026"));
}

void tst_RecognitionScreen::backStopsAndDismisses()
{
    const std::unique_ptr<Shown> shown = show();
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    QQuickItem *back = shown->item("recognitionBackButton");
    // Back while not listening only dismisses.
    click(shown->window.get(), back);
    QCOMPARE(shown->window->property("dismissals").toInt(), 1);

    click(shown->window.get(), shown->item("listenButton"));
    SETTLE_VERIFY(shown->store->listening());
    // Back while listening stops at once; the checks need no waiting.
    click(shown->window.get(), back);
    QVERIFY(!shown->store->listening());
    QVERIFY(!shown->capture->running);
    QCOMPARE(shown->window->property("dismissals").toInt(), 2);
    // Stopping through back leaves the message at "Escuchando…".
    QCOMPARE(shown->store->message(), QStringLiteral("Escuchando\u2026"));
    // The back arrow sits at the leading edge, 20 points in.
    QCOMPARE(back->mapToScene(QPointF(0, 0)).x(), 20.0);
}

// The real application's store behind the root view's sheet: a file stands in for the microphone and the lookup
// service is a fake that knows the song.
void tst_RecognitionScreen::listensInTheRootViewsSheet()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sweeps.wav"));
    // Writes a WAV of sweeps that the file source reads in place of a microphone.
    QVERIFY(AudioFixtures::writeSweeps(path, 20));
    // An optional so the override can be swapped later; emplace destroys the old override before
    // making the new one.
    std::optional<EnvironmentOverride> source;
    source.emplace("ZEDUZIZUZ_AUDIO_SOURCE", "filesrc location=\"" + path.toUtf8() + "\" ! wavparse");
    // One recording with two artists joined by the first's joinphrase, which gives the artist text
    // checked below.
    m_service.route(lookupPath, FakeReply::json(lookupAnswer(
                                    R"({"id":"r1","score":0.91,"recordings":[{"id":"c1","title":"Cielito lindo",)"
                                    R"("artists":[{"id":"a1","name":"Ana","joinphrase":" & "},{"id":"a2","name":"Beto"}]}]})")));

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QVERIFY(window = ScreenFixture::loadMain(engine));
    QObject *root = window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(root);

    root->setProperty("showRecognition", true);
    QQuickItem *screen = nullptr;
    SETTLE_VERIFY(screen = window->findChild<QQuickItem *>(QStringLiteral("MusicRecognitionScreen")));
    // The QPointer turns null once the store is destroyed, which the wait after closing relies on.
    QPointer<MusicRecognitionStore> store = screen->property("recognition").value<MusicRecognitionStore *>();
    QVERIFY(store);
    SETTLE_VERIFY(screen->findChild<QQuickItem *>(QStringLiteral("listenButton"))->isVisible());
    // The file plays faster than time: 12 s of it reach the service at once, which names the song, so that
    // listening may end before a poll would see it. The file is over before the answer comes, which ends
    // listening first; the answer is still shown.
    QStringList messages;
    // Records every message in order.
    connect(store.data(), &MusicRecognitionStore::messageChanged, this, [&messages, &store] { messages << store->message(); });
    click(window, screen->findChild<QQuickItem *>(QStringLiteral("listenButton")));
    SETTLE_VERIFY_WITH_TIMEOUT(store->hasTitle(), 20000);
    QCOMPARE(messages.first(), QStringLiteral("Escuchando\u2026"));
    QCOMPARE(messages.last(), QStringLiteral("Canción identificada"));
    // Allows only one extra step, the start-failed text, between listening and identified.
    QVERIFY2(messages.size() == 2 || (messages.size() == 3 && messages.at(1) == QStringLiteral("No se pudo iniciar el micrófono.")),
             qPrintable(messages.join(QLatin1Char('|'))));
    QCOMPARE(store->titleText(), QStringLiteral("Cielito lindo"));
    QCOMPARE(store->artistText(), QStringLiteral("Ana & Beto"));
    QVERIFY(!store->listening());
    const QList<RecordedRequest> lookups = m_service.requestsTo(lookupPath);
    // Exactly one lookup reached the server.
    QCOMPARE(lookups.size(), 1);
    QVERIFY(lookups.first().body.contains("client=clave-de-prueba"));
    SETTLE_VERIFY(!screen->findChild<QQuickItem *>(QStringLiteral("listenButton"))->isVisible());
    save(window, QStringLiteral("FennRootView-recognitionMatched-dark"));

    // The back button closes the sheet; a new one starts over, and closing it while listening stops listening
    // before the store goes.
    click(window, screen->findChild<QQuickItem *>(QStringLiteral("recognitionBackButton")));
    // The back button closes the sheet.
    SETTLE_VERIFY(!root->property("showRecognition").toBool());
    SETTLE_VERIFY(!store);
    // The second sheet's lookups get an empty results list.
    m_service.route(lookupPath, FakeReply::json(lookupAnswer({})));
    // An input that does not run out, as a microphone.
    source.emplace("ZEDUZIZUZ_AUDIO_SOURCE", "audiotestsrc is-live=true");
    root->setProperty("showRecognition", true);
    SETTLE_VERIFY(screen = window->findChild<QQuickItem *>(QStringLiteral("MusicRecognitionScreen")));
    // The reopened sheet has a new store, showing the idle prompt.
    store = screen->property("recognition").value<MusicRecognitionStore *>();
    QVERIFY(store);
    QCOMPARE(store->message(), QStringLiteral("Toca el botón y acerca el equipo a la música."));
    QList<bool> listening;
    connect(store.data(), &MusicRecognitionStore::listeningChanged, this, [&listening, &store] { listening << store->listening(); });
    SETTLE_VERIFY(screen->findChild<QQuickItem *>(QStringLiteral("listenButton"))->isVisible());
    click(window, screen->findChild<QQuickItem *>(QStringLiteral("listenButton")));
    // Waits up to 20000 ms for the first listening change.
    SETTLE_VERIFY_WITH_TIMEOUT(!listening.isEmpty(), 20000);
    QVERIFY(store->listening());
    QCOMPARE(store->message(), QStringLiteral("Escuchando\u2026"));
    // Escape closes the sheet, as the back button does.
    QTest::keyClick(window, Qt::Key_Escape);
    SETTLE_VERIFY(!root->property("showRecognition").toBool());
    SETTLE_VERIFY(!store);
    // Exactly true then false: listening started once and stopped before the store was destroyed.
    QCOMPARE(listening, QList<bool>({true, false}));
}

ZZ_WEBENGINE_TEST_MAIN(tst_RecognitionScreen)
#include "tst_RecognitionScreen.moc"
