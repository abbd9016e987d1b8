import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "AboutPage"
    title: "Acerca de"
}
