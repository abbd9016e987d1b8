import QtQuick
import ZeduZizuz

// The downloaded songs, each with its removal.
CollectionPage {
    objectName: "DownloadsPage"
    title: qsTr("Descargas")
    tracks: App.downloads.tracks
    emptyTitle: qsTr("Sin descargas")
    emptySymbol: "arrow.down.circle"
    emptyDescription: qsTr("Las canciones descargadas aparecerán aquí.")
    removeText: qsTr("Eliminar descarga")
    removeNameTemplate: qsTr("Eliminar la descarga de %1")
    onRemoveRequested: song => library.removeDownload(song)

    LibraryController {
        id: library
        downloads: App.downloads
    }
}
