#include "ui/viewmodels/AudioSettingsController.h"

#include <cmath>

AudioSettingsController::AudioSettingsController(QObject *parent)
    : QObject(parent)
{
}

QStringList AudioSettingsController::qualityTexts()
{
    return {QStringLiteral("Ahorro de datos · 96 kbps"), QStringLiteral("Normal · 160 kbps"),
            QStringLiteral("Alta · 320 kbps"), QStringLiteral("Automática · Recomendada")};
}

QStringList AudioSettingsController::qualityTags()
{
    return {QStringLiteral("Ahorro de datos"), QStringLiteral("Normal"), QStringLiteral("Alta"), QStringLiteral("Automática")};
}

int AudioSettingsController::qualityIndex(const QString &tag)
{
    return int(qualityTags().indexOf(tag));
}

QString AudioSettingsController::crossfadeLabel(double seconds)
{
    // 2^63: the first value a 64-bit whole number cannot hold.
    constexpr double limit = 9223372036854775808.0;
    if (seconds == 0 || !std::isfinite(seconds) || std::fabs(std::trunc(seconds)) >= limit)
        return QStringLiteral("Desactivado");
    return QString::number(qint64(std::trunc(seconds))) + QStringLiteral(" s");
}
