/*
 * Static helpers for the audio settings page: the quality picker's row texts and the tags stored
 * for them, kept in the same order so a row's index is also its tag's index, and the text shown
 * for a crossfade length.
 */
#include "ui/viewmodels/AudioSettingsController.h"

#include "platform/SettingKeys.h"

#include <cmath>

AudioSettingsController::AudioSettingsController(QObject *parent)
    : QObject(parent)
{
}

QStringList AudioSettingsController::qualityTexts()
{
    return {AudioQuality::dataSaver + QStringLiteral(" · 96 kbps"),
            AudioQuality::normal + QStringLiteral(" · 160 kbps"),
            AudioQuality::high + QStringLiteral(" · 320 kbps"),
            AudioQuality::automatic + QStringLiteral(" · Recomendada")};
}

QStringList AudioSettingsController::qualityTags()
{
    return {AudioQuality::dataSaver, AudioQuality::normal, AudioQuality::high, AudioQuality::automatic};
}

// Finds the row by the tag's position in qualityTags: AudioQuality::high gives 2, and any unknown
// text gives -1.
int AudioSettingsController::qualityIndex(const QString &tag)
{
    return int(qualityTags().indexOf(tag));
}

QString AudioSettingsController::crossfadeLabel(double seconds)
{
    // 2^63: the first value a 64-bit whole number cannot hold.
    constexpr double limit = 9223372036854775808.0;
    // At 2^63 or beyond, the qint64 conversion below would overflow, so such values read as off.
    // For example, 2.9 gives "2 s" and -3.7 gives "-3 s".
    if (seconds == 0 || !std::isfinite(seconds) || std::fabs(std::trunc(seconds)) >= limit)
        return QStringLiteral("Desactivado");
    return QString::number(qint64(std::trunc(seconds))) + QStringLiteral(" s");
}
