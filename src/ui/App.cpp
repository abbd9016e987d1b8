#include "ui/App.h"

#include <QJSEngine>
#include <QPointer>

namespace {

QPointer<ZeduZizuzApp> &instance()
{
    static QPointer<ZeduZizuzApp> app;
    return app;
}

} // namespace

void App::setInstance(ZeduZizuzApp *app)
{
    instance() = app;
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
