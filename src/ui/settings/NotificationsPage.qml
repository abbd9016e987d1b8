import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "NotificationsPage"
    title: "Notificaciones"
}
