import QtQuick
import QtQuick.Layouts
import ZeduZizuz

// The desktop's hairline with a faint white wash over it.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: FennTheme.separator

    Rectangle {
        anchors.fill: parent
        color: FennTheme.white
        opacity: 0.08
    }
}
