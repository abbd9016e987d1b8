/*
 * Keeps main's application and view services in function-local statics, set by setInstance, and
 * gives every engine that asks for the singleton that same application.
 */
#include "ui/App.h"

#include "ui/ViewServices.h"

#include <QJSEngine>
#include <QPointer>

namespace {

// A QPointer, so a destroyed application reads as null instead of dangling.
QPointer<ZeduZizuzApp> &instance()
{
    static QPointer<ZeduZizuzApp> app;
    return app;
}

QPointer<ViewServices> &viewServices()
{
    static QPointer<ViewServices> views;
    return views;
}

} // namespace

void App::setInstance(ZeduZizuzApp *app, ViewServices *views)
{
    instance() = app;
    viewServices() = views;
}

ViewServices *App::views()
{
    return viewServices();
}

ZeduZizuzApp *App::create(QQmlEngine *, QJSEngine *jsEngine)
{
    ZeduZizuzApp *app = instance();
    Q_ASSERT_X(app, "App", "main hands the application over before loading QML");
    Q_ASSERT(jsEngine->thread() == app->thread());
    // The application outlives every engine; no engine may delete it.
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}
