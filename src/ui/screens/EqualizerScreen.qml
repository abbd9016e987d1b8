pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The ten-band equalizer: the switch, the presets and a slider per band. Every change is stored at once
// and heard at once on the playing song, which takes the settings again when the sheet goes, however it
// goes (on "Cerrar" or when it is destroyed). Built fresh for each presentation.
Rectangle {
    id: sheet

    // Close the sheet.
    signal dismiss

    objectName: "EqualizerScreen"
    implicitWidth: 390
    implicitHeight: 420
    color: FennTheme.background

    EqualizerController {
        id: equalizer
        objectName: "equalizerModel"
        settings: App.settings
        player: App.player
    }

    // Centred in the sheet: nothing here stretches.
    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 44
        spacing: 18

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: qsTr("Ecualizador")
                textFormat: Text.PlainText
                font: FennTheme.font(FennTheme.TitleBold)
                color: FennTheme.primary
            }
            Item {
                Layout.fillWidth: true
            }
            SheetCloseButton {
                objectName: "equalizerClose"
                onClicked: {
                    equalizer.close()
                    sheet.dismiss()
                }
            }
        }

        CheckBox {
            id: toggle
            objectName: "equalizerToggle"
            FocusRing {
                controlRadius: 6
            }
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Activar ecualizador")
            checked: equalizer.enabled
            onToggled: equalizer.setEnabledByUser(toggle.checked)

            indicator: Rectangle {
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                width: 18
                height: 18
                radius: 4
                antialiasing: true
                color: toggle.checked ? FennTheme.orange : "transparent"
                border.width: toggle.checked ? 0 : 1.5
                border.color: FennTheme.muted

                // Black: white on the orange box reads at less than 3:1.
                Symbol {
                    objectName: "equalizerCheckmark"
                    anchors.centerIn: parent
                    visible: toggle.checked
                    name: "checkmark"
                    font.pixelSize: 14 // an icon sized to the check box
                    color: FennTheme.black
                }
            }
            contentItem: Text {
                leftPadding: toggle.indicator.width + toggle.spacing
                text: toggle.text
                textFormat: Text.PlainText
                font: toggle.font
                color: FennTheme.primary
                verticalAlignment: Text.AlignVCenter
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "equalizerPresetTitle"
                text: qsTr("Preajuste")
                textFormat: Text.PlainText
                color: FennTheme.primary
            }

            // One exclusive segment per preset; none is checked while the stored name is not among them.
            Rectangle {
                objectName: "equalizerPresets"
                Layout.fillWidth: true
                implicitHeight: 28
                radius: 7
                color: FennTheme.card
                antialiasing: true

                ButtonGroup {
                    id: segments
                    exclusive: true
                }

                // Each segment as wide as its name, the room left shared out evenly.
                Row {
                    id: segmentRow

                    readonly property real namesWidth: {
                        let sum = 0
                        for (let i = 0; i < segmentRepeater.count; ++i)
                            sum += (segmentRepeater.itemAt(i) as AbstractButton)?.implicitContentWidth ?? 0
                        return sum
                    }

                    anchors.fill: parent
                    anchors.margins: 2

                    Repeater {
                        id: segmentRepeater
                        model: equalizer.presets

                        AbstractButton {
                            id: segment

                            required property string modelData
                            required property int index

                            objectName: "presetSegment_" + segment.modelData
                            FocusRing {
                                offset: -1
                                controlRadius: 6
                            }
                            width: segment.implicitContentWidth
                                   + (segmentRow.width - segmentRow.namesWidth) / Math.max(1, segmentRepeater.count)
                            height: segmentRow.height
                            text: segment.modelData
                            font: FennTheme.subheadline
                            checkable: true
                            checked: equalizer.presetIndex === segment.index
                            ButtonGroup.group: segments
                            onClicked: {
                                equalizer.choosePreset(segment.modelData)
                                // The click and the group set `checked` by hand: follow the stored preset again.
                                for (let i = 0; i < segmentRepeater.count; ++i) {
                                    const other = segmentRepeater.itemAt(i) as AbstractButton
                                    other.checked = Qt.binding(() => equalizer.presetIndex === i)
                                }
                            }

                            background: Rectangle {
                                radius: 5
                                antialiasing: true
                                color: segment.checked ? FennTheme.orange : "transparent"

                                // The divider before each segment but the first.
                                Rectangle {
                                    visible: segment.index > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 1
                                    height: parent.height - 10
                                    color: Qt.alpha(FennTheme.muted, 0.4)
                                }
                            }
                            // On the orange of the chosen segment black reads, white would not.
                            contentItem: Text {
                                text: segment.text
                                textFormat: Text.PlainText
                                font: segment.font
                                color: segment.checked ? FennTheme.black : FennTheme.primary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }

        Row {
            objectName: "equalizerBands"
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 4
            enabled: equalizer.enabled
            opacity: enabled ? 1 : 0.45

            Repeater {
                model: equalizer.gains.length

                Column {
                    id: band

                    required property int index

                    spacing: 8

                    Text {
                        objectName: "gainLabel" + band.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: equalizer.gainLabels[band.index]
                        textFormat: Text.PlainText
                        font: FennTheme.font(FennTheme.Scale)
                        color: FennTheme.muted
                    }

                    Item {
                        width: 27
                        height: 130

                        Slider {
                            id: slider
                            objectName: "gainSlider" + band.index
                            FocusRing {
                                controlRadius: 6
                            }
                            anchors.centerIn: parent
                            width: 24
                            height: 120
                            padding: 2
                            // The handle fits the slider's thickness.
                            readonly property real handleSize: 20

                            orientation: Qt.Vertical
                            from: -12
                            to: 12
                            stepSize: 0
                            value: equalizer.gains[band.index]
                            onMoved: equalizer.moveGain(band.index, slider.value)

                            background: Item {
                                x: slider.leftPadding
                                y: slider.topPadding
                                width: slider.availableWidth
                                height: slider.availableHeight

                                Rectangle {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 4
                                    height: parent.height
                                    radius: 2
                                    color: Qt.alpha(FennTheme.muted, 0.35)
                                }
                                // From the minimum at the bottom up to the handle.
                                Rectangle {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.bottom: parent.bottom
                                    width: 4
                                    height: (1 - slider.visualPosition) * (parent.height - slider.handleSize)
                                            + slider.handleSize / 2
                                    radius: 2
                                    color: FennTheme.orange
                                }
                            }
                            handle: Rectangle {
                                x: slider.leftPadding + (slider.availableWidth - width) / 2
                                y: slider.topPadding + slider.visualPosition * (slider.availableHeight - height)
                                width: slider.handleSize
                                height: slider.handleSize
                                radius: slider.handleSize / 2
                                antialiasing: true
                                color: FennTheme.white
                                border.width: 1
                                border.color: Qt.alpha(FennTheme.black, 0.25)
                            }
                        }
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: equalizer.frequencies[band.index]
                        textFormat: Text.PlainText
                        font: FennTheme.font(FennTheme.Scale)
                        color: FennTheme.muted
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Los ajustes se conservan para la reproducción de ZeduZizuz.")
            textFormat: Text.PlainText
            font: FennTheme.caption
            color: FennTheme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
