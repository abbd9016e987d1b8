import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// Writes the user's playlists to a file of their choosing and replaces them with those of such a file. The
// files are chosen in the desktop's chooser where there is one, else in the page's own dialog; the outcome is
// the line under the card.
Item {
    id: page

    readonly property BackupRestoreController controller: backup
    signal back

    objectName: "BackupRestorePage"

    BackupRestoreController {
        id: backup
        objectName: "backupController"
        playlists: App.playlists
        fileChooser: App.fileChooser
        settings: App.settings
        onFallbackNeeded: (saving, folder, fileName) => pickerDialog.show(saving, folder, fileName)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: column
            width: page.width
            spacing: 18

            CollectionHeader {
                width: column.width
                title: qsTr("Copia de seguridad")
                onBack: page.back()
            }

            FennCard {
                objectName: "backupCard"
                x: 20
                width: column.width - 40

                Column {
                    width: parent.width

                    SettingsLikeButton {
                        objectName: "backupButton"
                        width: parent.width
                        symbol: "square.and.arrow.up"
                        title: qsTr("Crear copia de seguridad")
                        subtitle: qsTr("Exporta tus playlists a un archivo")
                        enabled: !backup.busy && !backup.choosing
                        onClicked: backup.chooseBackupFile()
                    }
                    SettingsDivider {
                        width: parent.width
                    }
                    SettingsLikeButton {
                        objectName: "restoreButton"
                        width: parent.width
                        symbol: "square.and.arrow.down"
                        title: qsTr("Restaurar")
                        subtitle: qsTr("Importa una copia de ZeduZizuz")
                        enabled: !backup.busy && !backup.choosing
                        onClicked: backup.chooseRestoreFile()
                    }
                }
            }

            Text {
                objectName: "backupMessage"
                visible: backup.hasMessage
                x: 20
                width: column.width - 40
                text: backup.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FennTheme.fennBody
                color: FennTheme.muted
            }
        }
    }

    // It never asks before replacing a file: the controller asks instead, as for the desktop's chooser.
    FilePickerDialog {
        id: pickerDialog
        objectName: "backupPickerDialog"
        title: pickerDialog.picker.saving ? qsTr("Crear copia de seguridad") : qsTr("Restaurar")
        nameFilters: ["*.json"]
        filterLabel: qsTr("Archivos JSON (*.json)")
        onChosen: file => backup.fallbackAnswered(file)
        onCancelled: backup.fallbackAnswered("")
    }

    // Closing it in any way other than "Reemplazar" keeps the file as it was.
    FennAlert {
        objectName: "replaceAlert"
        title: backup.replaceQuestion
        buttons: [qsTr("Cancelar"), qsTr("Reemplazar")]
        visible: backup.confirmingReplace
        onTriggered: index => index === 1 ? backup.confirmReplace() : backup.cancelReplace()
        onClosed: if (backup.confirmingReplace) backup.cancelReplace()
    }
}
