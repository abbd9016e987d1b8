import QtQuick
import ZeduZizuz

// The listening history; "Eliminar" clears it at once and the page stays.
CollectionPage {
    objectName: "HistoryPage"
    title: qsTr("Escuchadas recientemente")
    tracks: App.history.tracks
    deletable: true
    emptyTitle: qsTr("Sin historial")
    emptySymbol: "clock"
    onDeleteRequested: library.clearHistory()

    LibraryController {
        id: library
        history: App.history
    }
}
