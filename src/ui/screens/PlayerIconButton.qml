import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A symbol button on a faint rounded square that shows a small spinner instead while `loading`; it stays
// enabled then.
AbstractButton {
    id: button

    // Its face drawn whole before it is scaled (PlayerButtonFace).
    property bool flattened: false

    property string symbol
    property bool loading: false
    property string accessibilityText

    implicitWidth: 44
    implicitHeight: 44
    Accessible.name: loading ? qsTr("Descargando canción") : accessibilityText

    contentItem: Item {
        FennSpinner {
            objectName: "iconButtonSpinner"
            anchors.centerIn: parent
            width: 20
            height: 20
            padding: 0
            // Monochrome like every player control: no brand accent.
            color: FennTheme.primary
            visible: button.loading
            running: button.loading
        }
        Symbol {
            objectName: "iconButtonSymbol"
            anchors.fill: parent
            visible: !button.loading
            name: button.symbol
            font.pixelSize: 22 // an icon sized to the button
        }
    }
    background: PlayerButtonFace {
        flattened: button.flattened
        radius: 14
        color: Qt.alpha(FennTheme.primary, 0.12)
    }

    FocusRing {
        controlRadius: 14
    }
}
