import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// One of the user's playlists in the library: its tile, name and song count, and a chevron.
AbstractButton {
    id: card

    property string name
    property string countText
    property var playlistID
    // Asks for the playlist's page.
    signal openPlaylist(var playlistID)

    objectName: "playlistRowCard"
    leftPadding: 20
    rightPadding: 20
    topPadding: 7
    bottomPadding: 7
    Accessible.name: card.name
    onClicked: card.openPlaylist(card.playlistID)

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            implicitWidth: 54
            implicitHeight: 54
            radius: 14
            color: Qt.rgba(FennTheme.orange.r, FennTheme.orange.g, FennTheme.orange.b, 0.2)
            antialiasing: true

            Symbol {
                anchors.centerIn: parent
                name: "music.note.list"
                color: FennTheme.orange
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "playlistName"
                Layout.fillWidth: true
                text: TextElision.elided(card.name, font, width)
                Accessible.name: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: FennTheme.fennHeadline
                color: FennTheme.primary
            }
            Text {
                objectName: "playlistCount"
                Layout.fillWidth: true
                text: card.countText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: FennTheme.fennCaption
                color: FennTheme.muted
            }
        }
        Symbol {
            name: "chevron.right"
            color: FennTheme.muted
        }
    }

    FocusRing {
        offset: -2
        controlRadius: 12
    }
}
