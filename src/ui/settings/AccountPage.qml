import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "AccountPage"
    title: "Cuenta"
}
