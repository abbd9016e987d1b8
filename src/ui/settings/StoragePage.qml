import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "StoragePage"
    title: "Almacenamiento"
}
