import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "PrivacyPage"
    title: "Privacidad"
}
