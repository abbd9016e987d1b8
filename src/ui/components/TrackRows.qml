import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A scrolling list of song rows; with remove texts given, each row also carries a remove button and a
// remove entry in its menu, both labelled with those texts.
ListView {
    id: list

    required property TrackListModel tracks
    // The remove control's label and tooltip; empty: no remove control.
    property string removeText
    // Its accessible name, "%1" standing for the song's title.
    property string removeNameTemplate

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
        playlists: App.playlists
        removeText: list.removeText
        removeNameTemplate: list.removeNameTemplate
    }

    delegate: Row {
        id: entry
        required property track track
        width: ListView.view.width

        TrackRow {
            width: entry.width - (removeButton.visible ? removeButton.width + 14 : 0)
            track: entry.track
            actions: rowActions
            removable: list.removeText.length > 0
            onPlay: list.playRequested(entry.track)
            onRemove: list.removeRequested(entry.track)
        }
        AbstractButton {
            id: removeButton
            objectName: "trackRowRemoveButton"
            visible: list.removeText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            Accessible.name: list.removeText.length > 0 ? rowActions.removeName(entry.track.title) : ""
            ToolTip.visible: hovered
            ToolTip.text: list.removeText
            onClicked: list.removeRequested(entry.track)

            contentItem: Symbol {
                name: "trash"
                color: FennTheme.red
            }
        }
    }
}
