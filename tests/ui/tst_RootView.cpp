#include "app/FennFont.h"
#include "catalog/Track.h"
#include "app/ZeduZizuzApp.h"
#include "platform/Defaults.h"
#include "ui/App.h"

#include "FakeHttpServer.h"
#include "ScriptedSecretStore.h"
#include "ScriptedWebPage.h"
#include "WebEngineTestMain.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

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
        BusyIndicator {
            running: true
        }
    }
}
)";

QByteArray png(QColor colour)
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 60, 60), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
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
    void components_data();
    void components();

private:
    QQuickItem *item(const QString &name) const;
    void save(QQuickWindow *window, const QString &name);

    FakeHttpServer m_artwork;
    std::unique_ptr<ZeduZizuzApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QObject *m_root = nullptr;
};

void tst_RootView::initTestCase()
{
    for (const char *service : {"ZEDUZIZUZ_CATALOG_ORIGIN", "ZEDUZIZUZ_PREVIEWS_ORIGIN", "ZEDUZIZUZ_LYRICS_ORIGIN",
                                "ZEDUZIZUZ_WEB_PLAYER_ORIGIN", "ZEDUZIZUZ_EMBED_ORIGIN", "ZEDUZIZUZ_RELEASES_URL",
                                "ZEDUZIZUZ_CONTRIBUTORS_ORIGIN", "ZEDUZIZUZ_RECOGNITION_URL"})
        qputenv(service, "http://127.0.0.1:9");
    // No backend: the guest's window, with no account overlay.
    qunsetenv("ZEDUZIZUZ_BACKEND_URL");
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    m_artwork.route(QStringLiteral("/art/600x600bb.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkCyan), 0, false});

    ZeduZizuzApp::Platform platform;
    platform.webPage = [] { return new ScriptedWebPage; };
    // The session's keychain item stays in memory: the desktop keychain's item belongs to its own test.
    platform.sessionSecrets = std::make_shared<ScriptedSecretStore>();
    m_app = std::make_unique<ZeduZizuzApp>(std::move(platform));
    FennFont::registerBrandFont();
    App::setInstance(m_app.get());
    QCoro::Qml::registerTypes();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QDir().mkpath(QStringLiteral(ZZ_SCREENSHOT_DIR));

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/ZeduZizuz/Main.qml")));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_root = m_window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(m_root);
}

void tst_RootView::cleanupTestCase()
{
    m_engine.reset();
    App::setInstance(nullptr);
    m_app.reset();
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

void tst_RootView::save(QQuickWindow *window, const QString &name)
{
    const QImage shot = window->grabWindow();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QStringLiteral(ZZ_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

void tst_RootView::theWindow()
{
    QCOMPARE(m_window->title(), QStringLiteral("ZeduZizuz"));
    QCOMPARE(m_window->size(), QSize(390, 844));
    QCOMPARE(m_window->minimumSize(), QSize(390, 844));
    QCOMPARE(m_window->maximumSize(), QSize(390, 844));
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
    auto *host = item(QStringLiteral("webPlayerHost"));
    QVERIFY(host);
    QCOMPARE(host->size(), QSizeF(1, 1));
    QCOMPARE(host->opacity(), 0.01);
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

    if (!dark)
        m_app->defaults().setString(QStringLiteral("theme"), QStringLiteral("Claro"));
    QCOMPARE(m_app->isDark(), dark);
    m_root->setProperty("overlay", overlay);
    if (!layer.isEmpty())
        QTRY_COMPARE(item(layer)->opacity(), 1.0);
    for (const char *other : {"signInLayer", "syncingLayer", "onboardingLayer"}) {
        if (QLatin1String(other) != layer)
            QTRY_VERIFY(!item(QLatin1String(other))->isVisible());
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
    QTRY_VERIFY(!home);
    QVERIFY(item(QStringLiteral("SearchScreen")));
    QVERIFY(!item(QStringLiteral("LibraryScreen")));
    // Returning builds the screen anew.
    QPointer<QQuickItem> search = item(QStringLiteral("SearchScreen"));
    m_root->setProperty("tab", 0);
    QVERIFY(item(QStringLiteral("HomeScreen")));
    QTRY_VERIFY(!search);
}

void tst_RootView::eachRecognitionSheetIsNew()
{
    QObject *first = nullptr;
    QPointer<QObject> firstStore;
    m_root->setProperty("showRecognition", true);
    QTRY_VERIFY(first = m_window->findChild<QObject *>(QStringLiteral("MusicRecognitionScreen")));
    auto *screen = qobject_cast<QQuickItem *>(first);
    QCOMPARE(screen->size(), QSizeF(390, 650));
    firstStore = first->property("recognition").value<QObject *>();
    QVERIFY(firstStore);
    save(m_window, QStringLiteral("FennRootView-recognitionSheet-dark"));

    // Escape dismisses it and the root view's flag follows.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!m_root->property("showRecognition").toBool());
    QTRY_VERIFY(!firstStore);

    m_root->setProperty("showRecognition", true);
    QObject *second = nullptr;
    QTRY_VERIFY(second = m_window->findChild<QObject *>(QStringLiteral("MusicRecognitionScreen")));
    QVERIFY(second->property("recognition").value<QObject *>());
    m_root->setProperty("showRecognition", false);
}

void tst_RootView::components_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void tst_RootView::components()
{
    QFETCH(bool, dark);
    if (!dark)
        m_app->defaults().setString(QStringLiteral("theme"), QStringLiteral("Claro"));

    Track song;
    song.id = QUuid::createUuid();
    song.title = QStringLiteral("Canción");
    song.artworkURL = QUrl(m_artwork.origin() + QStringLiteral("/art/100x100bb.png"));
    QQmlComponent component(m_engine.get());
    component.setData(componentsPage, QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("Components.qml"))));
    if (!component.isReady()) {
        for (const QQmlError &error : component.errors())
            qWarning() << error;
    }
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> page(component.createWithInitialProperties(QVariantMap{{QStringLiteral("song"), QVariant::fromValue(song)}}));
    QVERIFY2(page, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(page.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *loaded = window->findChild<QQuickItem *>(QStringLiteral("loadedArtwork"));
    QVERIFY(loaded);
    QTRY_VERIFY_WITH_TIMEOUT(loaded->findChild<QObject *>()->property("hasImage").toBool(), 10000);
    save(window, QStringLiteral("ShellComponents-artworkLoaded-") + (dark ? "dark" : "light"));

    // The loaded picture fills its square; the placeholder beside it is the orange tint.
    const QImage shot = window->grabWindow();
    const QPointF placeholderCentre = window
                                          ->findChild<QQuickItem *>(QStringLiteral("loadedArtwork"))
                                          ->mapToScene(QPointF(40, 40));
    QCOMPARE(shot.pixelColor(placeholderCentre.toPoint()), QColor(Qt::darkCyan));
}

ZZ_WEBENGINE_TEST_MAIN(tst_RootView)
#include "tst_RootView.moc"
