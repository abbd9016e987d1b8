/*
 * Turns the stored theme text into a scheme, and a scheme plus the desktop's preference into dark
 * or light.
 */
#include "session/ColorScheme.h"

#include "platform/Defaults.h"
#include "platform/SettingKeys.h"

ColorScheme colorSchemeForTheme(const QString &theme)
{
    if (theme == QLatin1String("Claro"))
        return ColorScheme::Light;
    if (theme == QLatin1String("Sistema"))
        return ColorScheme::System;
    return ColorScheme::Dark;
}

ColorScheme colorSchemeOf(const Defaults &defaults)
{
    return colorSchemeForTheme(defaults.value(SettingKeys::theme));
}

bool isDarkScheme(ColorScheme scheme, bool desktopDark)
{
    switch (scheme) {
    case ColorScheme::Dark:
        return true;
    case ColorScheme::Light:
        return false;
    case ColorScheme::System:
        return desktopDark;
    }
    // Reached only with a value outside the three enumerators; such a value draws dark, like the
    // default theme.
    return true;
}
