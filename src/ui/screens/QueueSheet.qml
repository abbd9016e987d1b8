import QtQuick
import QtQuick.Layouts
import ZeduZizuz

// The player's queue in a sheet: a tapped song becomes current with the queue kept as it is, and the sheet
// stays open. The rows scroll.
Item {
    id: sheet

    required property TrackListModel tracks
    signal playRequested(track track)

    objectName: "QueueSheet"
    implicitWidth: 390
    implicitHeight: 560

    Rectangle {
        anchors.fill: parent
        radius: FennTheme.sheetRadius
        color: FennTheme.background
        antialiasing: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        Text {
            objectName: "queueTitle"
            text: qsTr("Cola")
            font: FennTheme.fennTitle
            color: FennTheme.primary
        }
        TrackRows {
            objectName: "queueRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            tracks: sheet.tracks
            playlists: App.playlists
            player: App.player
            onPlayRequested: track => sheet.playRequested(track)
        }
    }
}
