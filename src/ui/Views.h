#pragma once

#include "ui/ViewServices.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The QML singleton Views: the views' services that main made beside the application object, so that a
// screen hands its view-model the one it uses (`StorageSettingsController { artwork: Views.artwork }`).
struct Views
{
    Q_GADGET
    QML_FOREIGN(ViewServices)
    QML_NAMED_ELEMENT(Views)
    QML_SINGLETON

public:
    static ViewServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
};
