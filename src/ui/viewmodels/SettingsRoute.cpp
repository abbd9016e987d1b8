/*
 * Turns each route into its enum key with the first letter lower-cased, and back again, through
 * Qt's meta-enum data.
 */
#include "ui/viewmodels/SettingsRoute.h"

#include <QMetaEnum>

namespace SettingsRoute {

QString name(Value route)
{
    // A value outside the enum has no key, so its name comes back empty.
    QString name = QString::fromLatin1(QMetaEnum::fromType<Value>().valueToKey(route));
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name;
}

std::optional<Value> fromName(const QString &text)
{
    const QMetaEnum values = QMetaEnum::fromType<Value>();
    // Compares generated names exactly: "audio" gives Audio, but "Audio" gives none.
    for (int i = 0; i < values.keyCount(); ++i) {
        const auto route = Value(values.value(i));
        if (name(route) == text)
            return route;
    }
    return std::nullopt;
}

} // namespace SettingsRoute
