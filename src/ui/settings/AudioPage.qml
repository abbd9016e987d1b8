import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// Playback and audio settings. Each control shows its stored value and stores only the user's own change, so
// opening the page writes nothing (a crossfade stored beyond the slider's range stays as it is).
SettingsPage {
    id: page
    objectName: "AudioPage"
    title: "Reproductor y audio"

    readonly property Settings settings: App.settings

    AudioSettingsController {
        id: audio
    }

    SettingsCardGroup {
        title: "CALIDAD DE AUDIO"

        SettingsPicker {
            objectName: "qualityPicker"
            title: "Calidad"
            model: audio.qualityTexts
            currentIndex: audio.qualityIndex(page.settings.audioQuality)
            onActivated: (index) => page.settings.audioQuality = audio.qualityTags[index]
        }

        SettingsDivider {}

        SettingsSwitch {
            objectName: "wifiOnlySwitch"
            text: "Máxima calidad solo con Wi\u2011Fi"
            checked: page.settings.maximumQualityWiFiOnly
            onToggled: page.settings.maximumQualityWiFiOnly = checked
        }

        SettingsDivider {}

        SettingsSwitch {
            objectName: "normalizationSwitch"
            text: "Normalización de audio"
            checked: page.settings.audioNormalization
            onToggled: page.settings.audioNormalization = checked
        }

        SettingsDivider {}

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "Fundido cruzado"
                    textFormat: Text.PlainText
                    color: FennTheme.primary
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "crossfadeValue"
                    text: audio.crossfadeLabel(page.settings.audioCrossfadeSeconds)
                    textFormat: Text.PlainText
                    color: FennTheme.muted
                }
            }

            Slider {
                id: crossfade
                objectName: "crossfadeSlider"
                FocusRing {
                    controlRadius: 6
                }
                Layout.fillWidth: true
                leftPadding: 0
                rightPadding: 0
                from: 0
                to: 12
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: page.settings.audioCrossfadeSeconds
                Accessible.name: "Fundido cruzado"
                onMoved: page.settings.audioCrossfadeSeconds = value

                background: Rectangle {
                    x: crossfade.leftPadding
                    y: crossfade.topPadding + (crossfade.availableHeight - height) / 2
                    implicitWidth: 200
                    implicitHeight: 4
                    width: crossfade.availableWidth
                    height: implicitHeight
                    radius: 2
                    color: FennTheme.separator

                    Rectangle {
                        width: crossfade.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: FennTheme.orange
                    }
                }

                handle: Rectangle {
                    x: crossfade.leftPadding + crossfade.visualPosition * (crossfade.availableWidth - width)
                    y: crossfade.topPadding + (crossfade.availableHeight - height) / 2
                    implicitWidth: 22
                    implicitHeight: 22
                    radius: 11
                    color: FennTheme.white
                    border.color: FennTheme.separator
                    antialiasing: true
                }
            }
        }

        SettingsDivider {}

        SettingsSwitch {
            objectName: "downloadWiFiSwitch"
            text: "Descargar solo con Wi\u2011Fi"
            checked: page.settings.downloadOnlyWiFi
            onToggled: page.settings.downloadOnlyWiFi = checked
        }
    }
}
