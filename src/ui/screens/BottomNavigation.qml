import QtQuick
import ZeduZizuz

// Not built yet. `selection` is the selected tab, written back by the navigation; `openRecognition` shows
// the song recognition.
Item {
    objectName: "BottomNavigation"
    implicitWidth: 390
    implicitHeight: 73

    property int selection: FennTab.Home
    signal openRecognition
}
