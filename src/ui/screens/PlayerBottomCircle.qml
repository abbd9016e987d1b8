import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A symbol on a faint 48-pixel circle.
AbstractButton {
    id: button

    // Its face drawn whole before it is scaled (PlayerButtonFace).
    property bool flattened: false

    property string symbol

    implicitWidth: 48
    implicitHeight: 48

    contentItem: Symbol {
        name: button.symbol
        font.pixelSize: 22 // an icon sized to the 48-pixel circle
    }
    background: PlayerButtonFace {
        flattened: button.flattened
        radius: width / 2
        color: Qt.alpha(FennTheme.primary, 0.1)
    }

    FocusRing {
        controlRadius: width / 2
    }
}
