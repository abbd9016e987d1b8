#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include <optional>

// The settings tab's pages, in their fixed order. The raw value of each is its name in lower camel case.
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

QString rawValue(Value route);
// The route whose raw value is exactly `raw`; any other text gives none.
std::optional<Value> fromRawValue(const QString &raw);

} // namespace SettingsRoute
