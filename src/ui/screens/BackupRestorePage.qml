import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import ZeduZizuz

// Writes the user's playlists to a file of their choosing and replaces them with those of such a file. The
// dialogs are the desktop's own where there is one; the outcome is the line under the card.
Item {
    id: page

    readonly property BackupRestoreController controller: backup
    signal back

    objectName: "BackupRestorePage"

    BackupRestoreController {
        id: backup
        objectName: "backupController"
        playlists: App.playlists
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
                        enabled: !backup.busy
                        onClicked: {
                            saveDialog.selectedFile = backup.suggestedFile;
                            saveDialog.open();
                        }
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
                        enabled: !backup.busy
                        onClicked: {
                            backup.beginRestore();
                            openDialog.open();
                        }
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

    // The fall-back dialog never asks before replacing a file: the controller always asks instead.
    FileDialog {
        id: saveDialog
        objectName: "backupSaveDialog"
        title: qsTr("Crear copia de seguridad")
        fileMode: FileDialog.SaveFile
        // The lint's description of the dialog lacks its options.
        options: FileDialog.DontConfirmOverwrite // qmllint disable property type
        onAccepted: backup.backup(saveDialog.selectedFile)
    }

    FileDialog {
        id: openDialog
        objectName: "backupOpenDialog"
        title: qsTr("Restaurar")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Archivos JSON (*.json)")]
        onAccepted: backup.restore(openDialog.selectedFile)
        onRejected: backup.restoreCancelled()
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
