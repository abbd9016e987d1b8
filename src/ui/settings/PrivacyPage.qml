import QtQuick
import ZeduZizuz

// Pausing and clearing the listening and search histories, and keeping the window out of captures where the
// desktop allows it.
SettingsPage {
    id: page
    objectName: "PrivacyPage"
    title: "Privacidad"

    readonly property Settings settings: App.settings

    PrivacySettingsController {
        id: privacy
        settings: page.settings
        history: App.history
        shield: Views.privacyShield
    }

    SettingsCardGroup {
        title: "HISTORIAL"

        SettingsSwitch {
            objectName: "pauseListenSwitch"
            text: "Pausar historial de reproducción"
            checked: page.settings.pauseListenHistory
            onToggled: page.settings.pauseListenHistory = checked
        }

        SettingsDivider {}

        SettingsButton {
            objectName: "clearListenButton"
            text: "Borrar historial de reproducción"
            destructive: true
            onClicked: privacy.clearListenHistory()
        }

        SettingsDivider {}

        SettingsSwitch {
            objectName: "pauseSearchSwitch"
            text: "Pausar historial de búsqueda"
            checked: page.settings.pauseSearchHistory
            onToggled: page.settings.pauseSearchHistory = checked
        }

        SettingsDivider {}

        SettingsButton {
            objectName: "clearSearchButton"
            text: "Borrar historial de búsqueda"
            destructive: true
            onClicked: privacy.clearSearchHistory()
        }
    }

    SettingsCardGroup {
        title: "OTROS"

        SettingsSwitch {
            objectName: "captureSwitch"
            text: "Impedir capturas de la ventana"
            enabled: privacy.captureAvailable
            checked: privacy.captureBlocked
            detail: privacy.captureDetail
            onToggled: privacy.setCaptureBlocked(checked)
        }
    }
}
