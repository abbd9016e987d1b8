import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// One song as a tappable row: its artwork, title and artist, and a play glyph. A tap plays it; a right
// click or a press-and-hold opens its menu, whose entries name the song by its identifier.
AbstractButton {
    id: row

    required property track track
    required property TrackRowActions actions
    // Offers the remove entry, labelled with the caller's texts.
    property bool removable: false

    signal play
    signal remove

    objectName: "trackRow"
    implicitHeight: 64
    leftPadding: 20
    rightPadding: 20
    topPadding: 6
    bottomPadding: 6
    Accessible.name: row.track.title
    onClicked: row.play()
    // The menu key opens the song's menu where the pointer would.
    Keys.onMenuPressed: menu.popup(row.leftPadding, row.height / 2)

    contentItem: RowLayout {
        spacing: 12

        TrackArtwork {
            objectName: "trackRowArtwork"
            size: 52
            track: row.track
            hasTrack: true
        }
        Column {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "trackRowTitle"
                width: parent.width
                text: TextElision.elided(row.track.title, font, width)
                Accessible.name: row.track.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: FennTheme.fennHeadline
                color: FennTheme.primary
            }
            Text {
                objectName: "trackRowArtist"
                width: parent.width
                text: TextElision.elided(row.track.artist, font, width)
                Accessible.name: row.track.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: FennTheme.fennCaption
                color: FennTheme.muted
            }
        }
        Symbol {
            objectName: "trackRowGlyph"
            name: "play.fill"
            color: FennTheme.orange
        }
    }

    // At the pointer where it was pressed.
    TapHandler {
        id: rightTap
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup(rightTap.point.position.x, rightTap.point.position.y)
    }
    TapHandler {
        id: hold
        onLongPressed: menu.popup(hold.point.position.x, hold.point.position.y)
    }

    FennContextMenu {
        id: menu
        objectName: "trackRowMenu"

        property bool offersPlaylists: false

        // The submenu is there only while the user has playlists, as the menu opens.
        onAboutToShow: {
            if (row.actions.hasPlaylists && !menu.offersPlaylists)
                menu.insertMenu(1, playlistMenu);
            else if (!row.actions.hasPlaylists && menu.offersPlaylists)
                menu.takeMenu(1);
            menu.offersPlaylists = row.actions.hasPlaylists;
        }

        MenuEntry {
            objectName: "trackRowPlay"
            label: qsTr("Reproducir")
            onTriggered: row.play()
        }
        MenuEntry {
            objectName: "trackRowRemove"
            visible: row.removable
            height: visible ? implicitHeight : 0
            label: row.actions.removeText
            labelColor: FennTheme.red
            onTriggered: row.remove()
        }
    }

    PlaylistSubmenu {
        id: playlistMenu
        actions: row.actions
        track: row.track
    }

    FocusRing {
        offset: -2
        controlRadius: 12
    }
}
