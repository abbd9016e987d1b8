import QtQuick
import ZeduZizuz

// Not built yet.
SettingsPage {
    objectName: "AudioPage"
    title: "Audio"
}
