pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.folderlistmodel
import ZeduZizuz

// The page's own file dialog for a desktop without a chooser: the folder's subfolders and matching files,
// a name field that also takes a whole path, and "Cancelar" with "Guardar" or "Abrir". Choosing a file
// reports it and closes the dialog.
Popup {
    id: dialog

    property string title
    property alias nameFilters: entries.nameFilters
    property string filterLabel
    readonly property FilePickerController picker: pickerModel
    signal chosen(url file)
    signal cancelled

    function show(saving: bool, folder: string, fileName: string) {
        pickerModel.begin(saving, folder, fileName)
        open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 366, 440)
    height: Math.min(parent ? parent.height - 120 : 560, 560)
    modal: true
    focus: true
    dim: true
    padding: 16
    closePolicy: Popup.CloseOnEscape
    onClosed: if (!pickerModel.answered) dialog.cancelled()
    onAboutToShow: pickerModel.answered = false
    // Each opening starts in the name field, so that Enter chooses at once.
    onOpened: nameField.forceActiveFocus()

    T.Overlay.modal: Rectangle {
        color: FennTheme.scrim
    }

    background: Rectangle {
        color: FennTheme.card
        radius: FennTheme.sheetRadius
        antialiasing: true
    }

    FilePickerController {
        id: pickerModel

        property bool answered: false

        onChosen: file => {
            answered = true
            dialog.chosen(file)
            dialog.close()
        }
    }

    FolderListModel {
        id: entries
        // Read only while shown.
        folder: dialog.visible ? pickerModel.folderUrl : ""
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        sortCaseSensitive: false
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            objectName: "pickerTitle"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            font: FennTheme.headline
            color: FennTheme.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            RoundButton {
                id: upButton
                objectName: "pickerUp"
                FocusRing {
                    controlRadius: 16
                }
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                enabled: pickerModel.canGoUp
                Accessible.name: qsTr("Carpeta superior")
                onClicked: pickerModel.goUp()
                contentItem: Symbol {
                    name: "arrow.up"
                    color: upButton.enabled ? FennTheme.orange : FennTheme.muted
                }
                background: Rectangle {
                    radius: 16
                    color: FennTheme.background
                }
            }
            Label {
                objectName: "pickerFolder"
                Layout.fillWidth: true
                text: pickerModel.folder
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                font: FennTheme.callout
                color: FennTheme.muted
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: FennTheme.background
            clip: true

            ListView {
                id: list
                objectName: "pickerList"
                anchors.fill: parent
                anchors.margins: 4
                model: entries
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                delegate: ItemDelegate {
                    id: entry

                    required property string fileName
                    required property string filePath
                    required property bool fileIsDir

                    objectName: "pickerEntry"
                    FocusRing {
                        offset: -1
                        controlRadius: 6
                    }
                    width: ListView.view.width
                    height: 36
                    highlighted: !entry.fileIsDir && pickerModel.fileName === entry.fileName
                    Accessible.name: entry.fileName
                    onClicked: pickerModel.select(entry.filePath)
                    onDoubleClicked: if (!entry.fileIsDir) pickerModel.accept()

                    contentItem: RowLayout {
                        spacing: 8
                        Symbol {
                            Layout.preferredWidth: 22
                            name: entry.fileIsDir ? "folder.fill" : "doc.text"
                            color: entry.fileIsDir ? FennTheme.orange : FennTheme.muted
                        }
                        Text {
                            Layout.fillWidth: true
                            text: entry.fileName
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: FennTheme.body
                            color: FennTheme.primary
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: entry.highlighted ? FennTheme.separator : "transparent"
                    }
                }
            }

            Label {
                objectName: "pickerEmpty"
                anchors.centerIn: parent
                visible: list.count === 0
                text: qsTr("Carpeta vacía")
                font: FennTheme.callout
                color: FennTheme.muted
            }
        }

        Label {
            Layout.fillWidth: true
            text: pickerModel.saving ? qsTr("Nombre del archivo") : qsTr("Archivo")
            font: FennTheme.footnote
            color: FennTheme.muted
        }
        TextField {
            id: nameField
            objectName: "pickerName"
            FocusRing {
                controlRadius: 6
            }
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            text: pickerModel.fileName
            placeholderText: qsTr("Nombre o ruta completa")
            placeholderTextColor: FennTheme.muted
            color: FennTheme.primary
            font: FennTheme.body
            selectByMouse: true
            padding: 8
            Accessible.name: qsTr("Nombre del archivo")
            onTextEdited: pickerModel.fileName = text
            onAccepted: pickerModel.accept()

            background: Rectangle {
                radius: 6
                color: FennTheme.background
                border.color: nameField.activeFocus ? FennTheme.orange : FennTheme.separator
                border.width: 1
                antialiasing: true
            }
        }
        Label {
            objectName: "pickerFilter"
            Layout.fillWidth: true
            visible: dialog.filterLabel.length > 0
            text: dialog.filterLabel
            font: FennTheme.footnote
            color: FennTheme.muted
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Button {
                objectName: "pickerCancel"
                FocusRing {
                    controlRadius: 8
                }
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Cancelar")
                Accessible.name: text
                font: FennTheme.body
                palette.buttonText: FennTheme.primary
                onClicked: dialog.close()
                background: Rectangle {
                    implicitHeight: 36
                    radius: 8
                    color: FennTheme.background
                }
            }
            Button {
                id: acceptButton
                objectName: "pickerAccept"
                FocusRing {
                    controlRadius: 8
                }
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: pickerModel.acceptLabel
                Accessible.name: text
                enabled: pickerModel.fileName.trim().length > 0
                font: FennTheme.body
                palette.buttonText: FennTheme.black
                onClicked: pickerModel.accept()
                background: Rectangle {
                    implicitHeight: 36
                    radius: 8
                    color: FennTheme.orange
                    opacity: acceptButton.enabled ? 1 : 0.4
                }
            }
        }
    }
}
