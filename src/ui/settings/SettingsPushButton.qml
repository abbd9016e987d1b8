import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A settings page's push button: orange filled when prominent, else an orange tint under orange text (muted
// text in the light scheme, where orange on its own tint is too faint to read). A disabled one fades.
Button {
    id: button

    property bool prominent: false

    Accessible.name: text
    font: FennTheme.body
    leftPadding: 14
    rightPadding: 14
    topPadding: 7
    bottomPadding: 7
    opacity: enabled ? 1 : 0.45

    contentItem: Label {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: button.prominent ? FennTheme.black : FennTheme.dark ? FennTheme.orange : FennTheme.muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 30
        radius: 8
        antialiasing: true
        color: button.prominent ? FennTheme.orange : Qt.alpha(FennTheme.orange, 0.18)
        opacity: button.down ? 0.8 : 1
    }

    FocusRing {
        controlRadius: 8
    }
}
