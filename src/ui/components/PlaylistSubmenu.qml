import QtQuick
import QtQml.Models
import ZeduZizuz

// "Agregar a playlist": one entry per playlist of the user, in the store's order, named verbatim; a choice
// adds the song to that playlist and nothing else.
FennContextMenu {
    id: submenu

    required property TrackRowActions actions
    required property track track

    objectName: "trackRowPlaylists"
    title: qsTr("Agregar a playlist")

    Instantiator {
        model: submenu.actions.playlists ? submenu.actions.playlists.playlists : null
        delegate: MenuEntry {
            id: playlistEntry
            required property var model
            objectName: "trackRowPlaylist"
            label: playlistEntry.model.name
            onTriggered: {
                const owner = playlistEntry.menu as PlaylistSubmenu;
                owner.actions.addToPlaylist(owner.track.id, playlistEntry.model.id);
            }
        }
        onObjectAdded: (index, object) => submenu.insertItem(index, object as MenuEntry)
        onObjectRemoved: (index, object) => submenu.removeItem(object as MenuEntry)
    }
}
