#pragma once

#include "app/ZeduZizuzApp.h"
#include "ui/ViewServices.h"

#include <QColor>
#include <QList>
#include <QQmlApplicationEngine>
#include <QVariantMap>

#include <memory>

class FakeCatalogYtDlp;
class QImage;
class QQuickItem;
class QQuickWindow;
class QTemporaryDir;
class QWindow;

// What the screen tests share: the real application over fakes on 127.0.0.1, a QML engine that finds the
// module, windows made from inline QML, and the ways a test finds, clicks, colours and pictures their items.
class ScreenFixture
{
public:
    ScreenFixture() = default;
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;
    ~ScreenFixture();

    // Every service on a closed local port, no backend and a silent audio sink; a test points the services
    // it fakes at its servers afterwards.
    static void closeServices();
    // Copies the fake resolver where the application looks for its helper programs, and points it there.
    static bool installYtDlp(const FakeCatalogYtDlp &ytdlp, const QTemporaryDir &resources);

    // The application (scripted web pages and an in-memory keychain unless `platform` brings its own) as the
    // QML module's `App`, and a fresh engine. Again after stop() for a second application.
    ZeduZizuzApp &start(ZeduZizuzApp::Platform platform = {});
    void stop();
    ZeduZizuzApp &app() const { return *m_app; }
    ViewServices &views() const { return *m_views; }
    QQmlApplicationEngine &engine() const { return *m_engine; }

    // The application's own window, exposed; null (with the reason logged) when it did not come up.
    QQuickWindow *loadMain() { return loadMain(*m_engine); }
    // The same in an engine of the test's own, which finds the module through it.
    static QQuickWindow *loadMain(QQmlApplicationEngine &engine);
    // A window from QML source, exposed; null (with the QML errors logged) when it could not be shown.
    std::unique_ptr<QQuickWindow> open(const QByteArray &qml, const QVariantMap &properties = {},
                                       const QString &fileName = QStringLiteral("Page.qml")) const;
    // Dark is the default; light is the stored "Claro".
    void setScheme(bool dark) const;

    // A `dark` column with a row for each scheme, for each picture in both.
    static void schemes();
    // "-dark" or "-light", as the pictures' names end.
    static QString schemeSuffix(bool dark);

    // Items by name through the visual tree, depth first (none under no root): views and popups parent their
    // content as items.
    static QList<QQuickItem *> named(QQuickItem *root, const QString &name);
    // Has a StackView page at once, without its sliding transitions, for tests about where pages lead and
    // what they leave behind rather than how they move (each transition takes 400 ms).
    static void withoutTransitions(QQuickItem *stack);
    // A left click in the middle of a visible item inside the window.
    static void click(QQuickWindow *window, QQuickItem *target);
    // Key by key, as typed.
    static void typeText(QWindow *window, const QString &text);
    // FennTheme's colour as a picture holds it (eight bits a channel), seen from a QML object's context.
    static QColor themeColour(QObject *context, const char *name);
    // Whether the artwork loader somewhere under the item has its picture.
    static bool pictureShown(QObject *item);
    // A 120 × 120 PNG in `colour`, its top-left quarter in `corner` when one is given.
    static QByteArray png(QColor colour, QColor corner = QColor());
    // Saves the window's picture as <screenshots>/<name>.png for review; written by the time the fixture
    // ends, or at finishPictures(), which ends the program when one could not be written.
    static void save(QQuickWindow *window, const QString &name);
    static void finishPictures();
    // The contrast ratio (1 to 21, by relative luminance) between two opaque colours, and the highest one
    // inside the item's area of the window's picture between any pixel and the area's commonest colour (its
    // background): how readable the item's text or outline is where it is drawn.
    static double contrast(QColor a, QColor b);
    static double strongestContrast(const QImage &picture, QQuickItem *item);

private:
    std::unique_ptr<ZeduZizuzApp> m_app;
    std::unique_ptr<ViewServices> m_views;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
