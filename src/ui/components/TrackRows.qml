import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A scrolling list of song rows; with remove texts given, each row also carries a remove button and a
// remove entry in its menu, both labelled with those texts. A tap is reported; `actions.play` plays the song
// with the list as the queue.
ListView {
    id: list

    required property TrackListModel tracks
    required property PlaylistStore playlists
    required property MusicPlayer player
    // The remove control's label and tooltip; empty: no remove control.
    property string removeText
    // Its accessible name, "%1" standing for the song's title.
    property string removeNameTemplate
    readonly property TrackRowActions actions: rowActions

    signal playRequested(track track)
    signal removeRequested(track track)

    objectName: "trackRows"
    model: list.tracks
    spacing: 4
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
    }

    TrackRowActions {
        id: rowActions
        tracks: list.tracks
        playlists: list.playlists
        player: list.player
        removeText: list.removeText
        removeNameTemplate: list.removeNameTemplate
    }

    delegate: Row {
        id: entry
        required property track track
        readonly property TrackRows view: entry.ListView.view as TrackRows
        readonly property bool removable: entry.view.removeText.length > 0
        width: entry.view.width

        TrackRow {
            width: entry.width - (entry.removable ? removeButton.width + 14 : 0)
            track: entry.track
            actions: entry.view.actions
            removable: entry.removable
            onPlay: entry.view.playRequested(entry.track)
            onRemove: entry.view.removeRequested(entry.track)
        }
        AbstractButton {
            id: removeButton
            objectName: "trackRowRemoveButton"
            FocusRing {
                controlRadius: Math.min(width, height) / 2
            }
            visible: entry.removable
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            Accessible.name: entry.removable ? entry.view.actions.removeName(entry.track.title) : ""
            ToolTip.visible: hovered
            ToolTip.text: entry.view.removeText
            onClicked: entry.view.removeRequested(entry.track)

            contentItem: Symbol {
                name: "trash"
                color: FennTheme.red
            }
        }
    }
}
