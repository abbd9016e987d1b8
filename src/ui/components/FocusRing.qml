import QtQuick
import QtQuick.Templates as T
import ZeduZizuz

// Where the keyboard is: an orange line around the control it is placed in, the control's own shape a small
// gap outside it (`offset` below zero draws it inside, for rows that fill a clipped list). Shown only when
// focus came from the keyboard, never after a click; a text field shows it whenever it has focus that way too.
Rectangle {
    // The corner radius of the control's own shape.
    property real controlRadius: 0
    property real offset: 3
    property Item control: parent
    readonly property int reason: (control as T.Control)?.focusReason ?? (control as T.TextField)?.focusReason ?? (control as T.TextArea)?.focusReason ?? Qt.OtherFocusReason

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -offset
    radius: controlRadius > 0 ? controlRadius + offset : 0
    color: "transparent"
    border.width: 2
    border.color: FennTheme.orange
    antialiasing: true
    z: 100
    visible: control.activeFocus && (reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason || reason === Qt.ShortcutFocusReason)
}
