import QtQuick
import ZeduZizuz

// One account overlay: the brand background over the whole window, taking every click, with its content
// built only while it shows. `fades`: it appears and goes with an opacity transition.
Item {
    id: layer

    property bool shown: false
    property bool fades: false
    default property Component content

    anchors.fill: parent
    z: 10
    opacity: shown ? 1 : 0
    visible: opacity > 0

    Behavior on opacity {
        enabled: layer.fades
        NumberAnimation {
            duration: 200
        }
    }

    Rectangle {
        anchors.fill: parent
        color: FennTheme.background
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Loader {
        anchors.fill: parent
        active: layer.visible
        sourceComponent: layer.content
    }
}
