import QtQuick
import ZeduZizuz

// Song rows stacked without scrolling of their own, for a page that scrolls as a whole.
ListView {
    id: list

    required property TrackListModel tracks

    // The tapped song; the caller decides the queue.
    signal playRequested(track track)

    objectName: "compactTrackList"
    model: list.tracks
    interactive: false
    spacing: 4
    implicitHeight: contentHeight
    height: contentHeight

    TrackRowActions {
        id: rowActions
        tracks: list.tracks
        playlists: App.playlists
    }

    delegate: TrackRow {
        width: ListView.view.width
        actions: rowActions
        onPlay: list.playRequested(track)
    }
}
