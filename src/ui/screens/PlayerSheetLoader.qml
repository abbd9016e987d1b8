import QtQuick
import ZeduZizuz

// The content of a sheet over the full player, loaded from its file: hands it the player's current song
// when it takes one, and passes on its request to close.
Loader {
    id: loader

    property bool passesTrack: false
    signal dismiss

    Binding {
        target: loader.item
        property: "track"
        value: App.player.track
        when: loader.passesTrack && loader.status === Loader.Ready
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDismiss() {
            loader.dismiss()
        }
    }
}
