#pragma once

#include "ui/ViewServices.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The QML singleton Views: the views' own services that main made beside the application and handed to
// App::setInstance(), never a second set. Screens pass them to their view-models (`Views.artwork`).
struct Views
{
    Q_GADGET
    QML_FOREIGN(ViewServices)
    QML_NAMED_ELEMENT(Views)
    QML_SINGLETON

public:
    static ViewServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
};
