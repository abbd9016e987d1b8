pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The eight preset avatars; a choice is saved through the account and closes the sheet once accepted.
Rectangle {
    id: picker

    required property AccountStore account
    readonly property bool saving: picking.saving

    // Close the sheet.
    signal dismiss

    objectName: "AvatarPickerSheet"
    implicitWidth: 360
    implicitHeight: 330
    color: FennTheme.background

    AvatarPickerController {
        id: picking
        account: picker.account
        onSaved: picker.dismiss()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 20

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Foto de perfil")
            textFormat: Text.PlainText
            font: FennTheme.font(FennTheme.TitleBold)
            color: FennTheme.primary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Elige un avatar")
            textFormat: Text.PlainText
            font: FennTheme.fennBody
            color: FennTheme.muted
        }
        GridLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter
            columns: 4
            rowSpacing: 16

            Repeater {
                model: FennTheme.avatarColors

                AbstractButton {
                    id: cell

                    required property color modelData
                    required property int index

                    objectName: "avatarCell" + cell.index
                    FocusRing {
                        controlRadius: width / 2
                    }
                    Layout.fillWidth: true
                    Layout.minimumWidth: 10
                    Layout.preferredHeight: 58
                    enabled: !picking.saving
                    // Dimmed while disabled, as a plain button is: the choice is being saved.
                    opacity: cell.enabled ? 1 : 0.4
                    onClicked: picking.choose(cell.index)

                    contentItem: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: 58
                            height: 58
                            radius: 29
                            color: cell.modelData
                            antialiasing: true

                            Symbol {
                                anchors.centerIn: parent
                                name: "person.fill"
                                textSize: FennTheme.title2.pixelSize
                                color: FennTheme.white
                            }
                        }
                    }
                }
            }
        }
        AbstractButton {
            objectName: "avatarPickerCancel"
            FocusRing {
                controlRadius: 8
            }
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Cancelar")
            onClicked: picker.dismiss()

            contentItem: Text {
                text: qsTr("Cancelar")
                textFormat: Text.PlainText
                font: FennTheme.fennBody
                color: FennTheme.orange
            }
        }
    }
}
