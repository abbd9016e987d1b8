import QtQuick
import ZeduZizuz

// One of the user's playlists, followed in the store: its songs with their removal, and "Eliminar", which
// deletes the playlist and closes the page.
CollectionPage {
    id: page

    property var playlistID

    objectName: "PlaylistDetailPage"
    title: detail.title
    tracks: detail.tracks
    deletable: true
    emptyTitle: qsTr("Playlist vacía")
    emptySymbol: "music.note.list"
    emptyDescription: qsTr("Agrega canciones desde el menú contextual.")
    removeText: qsTr("Quitar de la playlist")
    removeNameTemplate: qsTr("Quitar %1 de la playlist")
    onDeleteRequested: detail.deletePlaylist()
    onRemoveRequested: song => detail.remove(song)

    PlaylistDetailController {
        id: detail
        objectName: "playlistDetail"
        playlists: App.playlists
        // A UUID, a type the lint does not know.
        playlistID: page.playlistID // qmllint disable type
        onDismissRequested: page.back()
    }
}
