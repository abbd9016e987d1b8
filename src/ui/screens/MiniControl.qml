import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// One of the mini player's symbol buttons, 40 × 40 unless the row says otherwise.
AbstractButton {
    id: control

    property string symbol
    property real symbolSize: 20
    property color symbolColor: FennTheme.primary

    Layout.preferredWidth: 40
    Layout.preferredHeight: 40

    contentItem: Symbol {
        name: control.symbol
        font.pixelSize: control.symbolSize
        color: control.symbolColor
    }

    FocusRing {
        controlRadius: width / 2
    }
}
