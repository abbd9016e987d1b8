import QtQuick
import ZeduZizuz

// How many local songs the library holds, and freeing the artwork kept on disk.
SettingsPage {
    id: page
    objectName: "StoragePage"
    title: "Almacenamiento"

    StorageSettingsController {
        id: storage
        library: App.library
        artwork: Views.artwork
    }

    SettingsCardGroup {
        title: "ESPACIO USADO"

        SettingsRow {
            objectName: "localSongsRow"
            icon: "music.note.list"
            title: "Canciones locales"
            detail: storage.localSongText
            chevron: false
        }

        SettingsDivider {}

        SettingsButton {
            objectName: "clearArtworkButton"
            text: "Liberar caché de portadas"
            onClicked: storage.clearArtworkCache()
        }
    }
}
