import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A context menu entry whose label is drawn as given: an "&" in a name is no shortcut marker.
MenuItem {
    id: entry

    property string label
    property color labelColor: FennTheme.primary

    implicitHeight: 26
    Accessible.name: entry.label
    contentItem: Text {
        rightPadding: entry.subMenu ? 16 : 0
        text: entry.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: entry.font
        color: entry.highlighted ? FennTheme.black : entry.labelColor
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 5
        color: entry.highlighted ? FennTheme.orange : FennTheme.card
    }
}
