import QtQuick
import ZeduZizuz

// Not built yet. Each one holds a recognition store of its own, made when the screen is built.
Item {
    id: screen
    objectName: "MusicRecognitionScreen"
    implicitWidth: 390
    implicitHeight: 650

    readonly property QtObject store: App.createRecognitionStore(screen)
}
