import QtQuick
import QtQuick.Layouts
import ZeduZizuz

// What every library collection page is: the header over the songs, or over the empty state when there
// are none. A tap plays the song with the page's list as the queue; removals are reported, and the page that
// uses this acts on them.
Item {
    id: page

    property string title
    property TrackListModel tracks
    // Whether the header offers "Eliminar".
    property bool deletable: false
    property string emptyTitle
    property string emptySymbol
    property string emptyDescription
    // The rows' remove control; empty: none.
    property string removeText
    property string removeNameTemplate
    readonly property bool empty: !page.tracks || page.tracks.count === 0

    signal back
    signal deleteRequested
    signal removeRequested(track song)

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        CollectionHeader {
            Layout.fillWidth: true
            title: page.title
            hasTrailing: page.deletable
            onBack: page.back()
            onTrailing: page.deleteRequested()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ContentUnavailable {
                objectName: "collectionEmpty"
                visible: page.empty
                anchors.centerIn: parent
                width: parent.width - 40
                symbol: page.emptySymbol
                title: page.emptyTitle
                description: page.emptyDescription
            }
            TrackRows {
                id: rows
                objectName: "collectionTracks"
                visible: !page.empty
                anchors.fill: parent
                tracks: page.tracks
                playlists: App.playlists
                player: App.player
                removeText: page.removeText
                removeNameTemplate: page.removeNameTemplate
                onPlayRequested: song => rows.actions.play(song)
                onRemoveRequested: song => page.removeRequested(song)
            }
        }
    }
}
