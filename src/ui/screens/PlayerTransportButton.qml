import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// Shuffle, previous, next and repeat: a symbol on a faint rounded square, monochrome. The small size is
// for the two toggles, whose symbol dims while they are off.
AbstractButton {
    id: button

    // Its face drawn whole before it is scaled (PlayerButtonFace).
    property bool flattened: false

    property string symbol
    property bool active: false
    property bool small: false

    implicitWidth: small ? 42 : 50
    implicitHeight: implicitWidth

    contentItem: Symbol {
        name: button.symbol
        font.pixelSize: button.small ? 19 : 23 // icons sized to the two button sizes
        font.weight: Font.DemiBold
        color: Qt.alpha(FennTheme.primary, button.small && !button.active ? 0.6 : 1.0)
    }
    background: PlayerButtonFace {
        flattened: button.flattened
        radius: button.small ? 15 : 18
        color: Qt.alpha(FennTheme.primary, button.active ? 0.2 : button.small ? 0.08 : 0.15)
    }

    FocusRing {
        controlRadius: button.small ? 15 : 18
    }
}
