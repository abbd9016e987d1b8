import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "UpdatePage"
    title: "Actualizaciones"
}
