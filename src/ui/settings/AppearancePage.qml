import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "AppearancePage"
    title: "Apariencia"
}
