import QtQuick
import ZeduZizuz

// The two notification switches and, where the desktop has one, a way to its notification settings.
SettingsPage {
    id: page
    objectName: "NotificationsPage"
    title: "Notificaciones"

    readonly property Settings settings: App.settings

    NotificationSettingsController {
        id: launcher
    }

    SettingsCardGroup {
        title: "ZEDUZIZUZ"

        SettingsSwitch {
            objectName: "playbackNotificationsSwitch"
            text: "Controles de reproducción"
            checked: page.settings.playbackNotifications
            onToggled: page.settings.playbackNotifications = checked
        }

        SettingsDivider {}

        SettingsSwitch {
            objectName: "updateNotificationsSwitch"
            text: "Avisar cuando exista una actualización"
            checked: page.settings.updateNotifications
            onToggled: page.settings.updateNotifications = checked
        }

        SettingsDivider {
            visible: launcher.available
        }

        SettingsButton {
            objectName: "systemSettingsButton"
            visible: launcher.available
            text: "Abrir ajustes del sistema"
            onClicked: launcher.open()
        }
    }
}
