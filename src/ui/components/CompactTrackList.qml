import QtQuick
import ZeduZizuz

// Song rows stacked without scrolling of their own, for a page that scrolls as a whole.
ListView {
    id: list

    required property TrackListModel tracks
    required property PlaylistStore playlists
    required property MusicPlayer player
    readonly property TrackRowActions actions: rowActions

    // The tapped song; the caller decides the queue (`actions.play` takes the list).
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
        playlists: list.playlists
        player: list.player
    }

    delegate: TrackRow {
        id: entry
        readonly property CompactTrackList view: entry.ListView.view as CompactTrackList
        width: entry.view.width
        actions: entry.view.actions
        onPlay: entry.view.playRequested(entry.track)
    }
}
