import QtQuick
import ZeduZizuz

// A titled list handed over by the library (the favourites, the top list); it reads no store, and a tap
// plays with that same list as the queue.
CollectionPage {
    objectName: "TrackCollectionPage"
    emptyTitle: qsTr("Sin canciones")
    emptySymbol: "music.note.list"
}
