#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include <optional>

// The settings tab's pages, in their fixed order. Each is named in lower camel case.
namespace SettingsRoute {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Account,
    Audio,
    Together,
    Appearance,
    Notifications,
    Privacy,
    Storage,
    Update,
    About,
};
Q_ENUM_NS(Value)

QString name(Value route);
// The route named exactly `text`; any other text gives none.
std::optional<Value> fromName(const QString &text);

} // namespace SettingsRoute
