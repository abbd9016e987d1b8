import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A plain text button in a settings card: orange, or red for one that deletes something.
AbstractButton {
    id: control

    property bool destructive: false

    Layout.fillWidth: true
    Accessible.name: text

    contentItem: Label {
        text: control.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: control.destructive ? FennTheme.red : FennTheme.orange
        opacity: control.pressed ? 0.6 : 1
    }

    FocusRing {
        controlRadius: 6
    }
}
