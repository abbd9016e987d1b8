#include "ui/Views.h"

#include "ui/App.h"

#include <QJSEngine>

ViewServices *Views::create(QQmlEngine *, QJSEngine *jsEngine)
{
    ViewServices *views = App::views();
    Q_ASSERT_X(views, "Views", "main hands the views' services over before loading QML");
    Q_ASSERT(jsEngine->thread() == views->thread());
    // They outlive every engine; no engine may delete them.
    QJSEngine::setObjectOwnership(views, QJSEngine::CppOwnership);
    return views;
}
