/*
 * Gives screen tests a real application over local fakes, a QML engine that finds the module
 * through its resource import path, and helpers that find, click, colour-check and picture items.
 * start() builds the application, its view services and the engine, and stop() tears them down in
 * reverse. Pictures are saved on a private two-thread pool and collected by finishPictures(),
 * which the destructor also calls, so every pending write has finished or aborted the program
 * before the fixture goes away.
 */
#include "ScreenFixture.h"

#include "ui/FennFont.h"
#include "ui/ViewServices.h"
#include "platform/Defaults.h"
#include "ui/App.h"

#include "FakeCatalogYtDlp.h"
#include "ScriptedSecretStore.h"
#include "ScriptedWebPage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QTest>

#include <QCoro/QCoroQml>

#include <algorithm>
#include <cmath>

ScreenFixture::~ScreenFixture()
{
    // The application is stopped before the pictures are awaited, so the writes finish on their
    // own pool with no QML engine left running.
    stop();
    finishPictures();
}

void ScreenFixture::closeServices()
{
    for (const char *service : {"ZEDUZIZUZ_CATALOG_ORIGIN", "ZEDUZIZUZ_PREVIEWS_ORIGIN", "ZEDUZIZUZ_LYRICS_ORIGIN",
                                "ZEDUZIZUZ_WEB_PLAYER_ORIGIN", "ZEDUZIZUZ_EMBED_ORIGIN", "ZEDUZIZUZ_RELEASES_URL",
                                "ZEDUZIZUZ_CONTRIBUTORS_ORIGIN", "ZEDUZIZUZ_RECOGNITION_URL"})
        qputenv(service, "http://127.0.0.1:9");
    qunsetenv("ZEDUZIZUZ_BACKEND_URL");
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
}

bool ScreenFixture::installYtDlp(const FakeCatalogYtDlp &ytdlp, const QTemporaryDir &resources)
{
    const QString copy = resources.filePath(QStringLiteral("yt-dlp"));
    if (!QFile::copy(ytdlp.program(), copy))
        return false;
    // The copy is given owner read, write and execute rights so it can be run as a program.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("ZEDUZIZUZ_RESOURCE_DIR", resources.path().toUtf8());
    return true;
}

ZeduZizuzApp &ScreenFixture::start(ZeduZizuzApp::Platform platform)
{
    // Only the parts the caller left empty are filled in; a webPage factory or secret store passed
    // in by the caller is kept.
    if (!platform.webPage)
        platform.webPage = [] { return new ScriptedWebPage; };
    // The session's keychain item stays in memory: the desktop keychain's item belongs to its own test.
    if (!platform.sessionSecrets)
        platform.sessionSecrets = std::make_shared<ScriptedSecretStore>();
    m_app = std::make_unique<ZeduZizuzApp>(std::move(platform));
    // The function-local static runs its setup once per process, so a second start() after stop()
    // does not register the font, QML types or style again.
    static const bool prepared = [] {
        FennFont::registerBrandFont();
        QCoro::Qml::registerTypes();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QDir().mkpath(QStringLiteral(ZZ_SCREENSHOT_DIR));
        return true;
    }();
    Q_UNUSED(prepared);
    // The view services take the new application's defaults, HTTP client and service
    // configuration, so they must be made after m_app.
    m_views = std::make_unique<ViewServices>(m_app->defaults(), m_app->http(), m_app->serviceConfig());
    App::setInstance(m_app.get(), m_views.get());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return *m_app;
}

void ScreenFixture::stop()
{
    // The engine and its QML objects go before the global App instance is cleared and before the
    // services and application they may refer to are destroyed.
    m_engine.reset();
    if (m_app)
        App::setInstance(nullptr, nullptr);
    m_views.reset();
    m_app.reset();
}

QQuickWindow *ScreenFixture::loadMain(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZeduZizuz/Main.qml")));
    // Exactly one root object is accepted; zero means Main.qml failed to load, and the count is
    // logged either way.
    if (engine.rootObjects().size() != 1) {
        qWarning() << "Main.qml made" << engine.rootObjects().size() << "root objects";
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        qWarning("the main window was not shown");
        return nullptr;
    }
    return window;
}

std::unique_ptr<QQuickWindow> ScreenFixture::open(const QByteArray &qml, const QVariantMap &properties,
                                                  const QString &fileName) const
{
    QQmlComponent component(m_engine.get());
    // A local file URL under the temp directory gives the inline QML a base location and a file
    // name that appears in error messages.
    component.setData(qml, QUrl::fromLocalFile(QDir::temp().filePath(fileName)));
    if (!component.isReady())
        qWarning() << component.errors();
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object)
        qWarning() << component.errors();
    // Ownership moves to the window pointer only when the object really is a window; otherwise the
    // object is deleted when it goes out of scope.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(object.get()));
    if (!window)
        return {};
    object.release();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("the window was not shown");
        return {};
    }
    return window;
}

void ScreenFixture::setScheme(bool dark) const
{
    // Removing the stored key returns to the dark default, while the string "Claro" selects light.
    if (dark)
        m_app->defaults().remove(QStringLiteral("theme"));
    else
        m_app->defaults().setString(QStringLiteral("theme"), QStringLiteral("Claro"));
    // Because QCOMPARE returns from this function on failure, the failure is recorded against the
    // calling test.
    QCOMPARE(m_app->isDark(), dark);
}

void ScreenFixture::schemes()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

QString ScreenFixture::schemeSuffix(bool dark)
{
    return dark ? QStringLiteral("-dark") : QStringLiteral("-light");
}

QList<QQuickItem *> ScreenFixture::named(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    // The root itself counts, so searching from a named item includes that item in the result.
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += named(child, name);
    return found;
}

void ScreenFixture::withoutTransitions(QQuickItem *stack)
{
    QVERIFY(stack);
    // Evaluated in the stack's own QML context, so the six transition properties are set as QML
    // would set them.
    QQmlExpression expression(qmlContext(stack), stack,
                              QStringLiteral("pushEnter = null; pushExit = null; popEnter = null; popExit = null; "
                                             "replaceEnter = null; replaceExit = null"));
    expression.evaluate();
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
}

void ScreenFixture::click(QQuickWindow *window, QQuickItem *target)
{
    QVERIFY(target);
    QVERIFY(target->isVisible());
    // Positioners and layouts place their items when the next frame is polished; on a loaded machine the
    // click can come first, at where the item was.
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    // A target outside the window's content item is reported as a failure instead of being clicked
    // somewhere else.
    QVERIFY(window->contentItem()->contains(centre));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
}

void ScreenFixture::typeText(QWindow *window, const QString &text)
{
    // Each character is sent as its Latin-1 code through one key click.
    for (QChar letter : text)
        QTest::keyClick(window, letter.toLatin1());
}

QColor ScreenFixture::themeColour(QObject *context, const char *name)
{
    QQmlExpression colour(qmlContext(context), context, QStringLiteral("FennTheme.") + QLatin1String(name));
    // Passing the colour through rgba() rounds each channel to eight bits, matching what a grabbed
    // picture holds.
    return QColor::fromRgba(colour.evaluate().value<QColor>().rgba());
}

bool ScreenFixture::pictureShown(QObject *item)
{
    if (!item)
        return false;
    for (QObject *child : item->findChildren<QObject *>()) {
        // findChildren searches recursively, and the first ArtworkLoader found decides the answer
        // even if another one deeper down has an image.
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("ArtworkLoader"))
            return child->property("hasImage").toBool();
    }
    return false;
}

QByteArray ScreenFixture::png(QColor colour, QColor corner)
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(colour);
    if (corner.isValid()) {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 60, 60), corner);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double ScreenFixture::contrast(QColor a, QColor b)
{
    const auto luminance = [](QColor colour) {
        const auto channel = [](double value) {
            // Standard sRGB linearisation: channel values at or below 0.04045 scale linearly, and
            // brighter ones follow the 2.4 power curve.
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    // The brighter colour always goes on top, so the order of the arguments does not matter; for
    // white on black the result is (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

double ScreenFixture::strongestContrast(const QImage &picture, QQuickItem *item)
{
    // The item's rectangle is clipped to the picture, so a partly off-screen item only counts its
    // visible pixels.
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect()
                           .intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000];
    }
    if (counts.isEmpty())
        return 1;
    // The background is the colour with the most pixels; when two counts tie, max_element keeps
    // the first one it met in hash order.
    const QRgb background = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                                             [](const auto &a, const auto &b) { return a.second < b.second; })->first;
    double strongest = 1;
    for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it)
        strongest = std::max(strongest, contrast(QColor(background), QColor(it->first)));
    return strongest;
}

namespace {

// The pictures being written, on threads of their own: Qt's shared pool decodes the screens' artwork.
struct PictureWrites
{
    // At most two writer threads, kept apart from the shared pool that decodes artwork.
    PictureWrites() { threads.setMaxThreadCount(2); }

    QThreadPool threads;
    QList<std::pair<QString, QFuture<bool>>> pending;
};

PictureWrites &pictureWrites()
{
    // A single process-wide instance, shared by every fixture, so pictures queued under one
    // fixture are collected by whichever finishPictures() call comes next.
    static PictureWrites writes;
    return writes;
}

} // namespace

void ScreenFixture::save(QQuickWindow *window, const QString &name)
{
    const QImage shot = window->grabWindow();
    QVERIFY(!shot.isNull());
    // Written beside the test rather than in its way: the screen tests take hundreds of pictures at a few
    // milliseconds each. Light compression: the same pixels in a file a sixth larger, in two thirds of the
    // time.
    const QString path = QStringLiteral(ZZ_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    PictureWrites &writes = pictureWrites();
    // The image is captured by value, so the window can change or close while the write is still
    // running.
    writes.pending.append({path, QtConcurrent::run(&writes.threads, [shot, path] { return shot.save(path, "PNG", 80); })});
}

void ScreenFixture::finishPictures()
{
    PictureWrites &writes = pictureWrites();
    for (auto &[path, written] : writes.pending) {
        // result() blocks until each write is done, so this call waits for every queued picture in
        // the order it was queued.
        if (!written.result())
            qFatal("could not write the picture %s", qPrintable(path));
    }
    writes.pending.clear();
}
