#pragma once

#include <QString>

class Defaults;

// The colours the window asks for, picked by the user's "theme" setting.
enum class ColorScheme {
    Dark,
    Light,
    System, // none asked for: the window follows the desktop's appearance
};

// "Claro" is light and "Sistema" follows the desktop; any other text, "Oscuro" included, is dark. The
// comparison is exact: the settings page writes one of the three.
ColorScheme colorSchemeForTheme(const QString &theme);

// The scheme of the theme stored in `defaults` (SettingKeys::theme).
ColorScheme colorSchemeOf(const Defaults &defaults);

// Whether the window draws dark: the scheme asked for, or with System the desktop's preference (desktopDark;
// a desktop without one counts as light).
bool isDarkScheme(ColorScheme scheme, bool desktopDark);
