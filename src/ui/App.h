#pragma once

#include "app/ZeduZizuzApp.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;
class ViewServices;

// The QML singleton App: the application object that main built, never a second one. main hands it over,
// with the views' own services, through setInstance() before the first engine loads the module.
struct App
{
    Q_GADGET
    QML_FOREIGN(ZeduZizuzApp)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static void setInstance(ZeduZizuzApp *app, ViewServices *views);
    static ViewServices *views();
    static ZeduZizuzApp *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
};
