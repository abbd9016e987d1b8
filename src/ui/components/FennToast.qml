import QtQuick
import ZeduZizuz

// A short notice in a capsule over whatever lies beneath it, for as long as its view-model shows it. Placed
// by its parent; it lays out nothing around it.
Item {
    id: toast

    property string text
    property bool shown: false
    // The capsule's widest; a longer text wraps.
    property real maximumWidth: 342

    visible: shown
    implicitWidth: Math.min(label.implicitWidth + 32, maximumWidth)
    implicitHeight: label.height + 20
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    SoftShadow {
        x: -spread
        y: -spread + 4
        width: toast.width + 2 * spread
        height: toast.height + 2 * spread
        blurRadius: 10
        cornerRadius: capsule.radius
        color: Qt.alpha(FennTheme.black, 0.3)
    }
    Rectangle {
        id: capsule
        objectName: "toastCapsule"
        anchors.fill: parent
        radius: Math.min(height / 2, 20)
        color: FennTheme.card
        border.width: 1
        border.color: FennTheme.separator
        antialiasing: true
    }
    Text {
        id: label
        objectName: "toastText"
        x: 16
        y: 10
        width: toast.width - 32
        text: toast.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: FennTheme.font(FennTheme.BrandSubheadline)
        color: FennTheme.primary
    }
}
