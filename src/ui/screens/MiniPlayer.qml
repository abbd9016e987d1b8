import QtQuick

// Not built yet. `open` shows the full player, `openArtist` the search tab.
Item {
    objectName: "MiniPlayer"
    implicitWidth: 390
    implicitHeight: 68

    signal open
    signal openArtist
}
