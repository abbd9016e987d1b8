import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A symbol and a title on a faint rounded pill that takes the row's free width.
AbstractButton {
    id: button

    // Its face drawn whole before it is scaled (PlayerButtonFace).
    property bool flattened: false

    property string title
    property string symbol

    Layout.fillWidth: true
    // Pills share the row's free width equally whatever their titles' lengths.
    Layout.preferredWidth: 1
    Layout.minimumHeight: 48
    implicitHeight: Math.max(48, implicitContentHeight)
    Accessible.name: title

    // Centred between two equal spacers.
    contentItem: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
    // Pills share the row's free width equally whatever their titles' lengths.
    Layout.preferredWidth: 1
        }
        Symbol {
            name: button.symbol
            font.pixelSize: 22 // an icon sized to the pill
        }
        Text {
            text: button.title
            textFormat: Text.PlainText
            font: FennTheme.font(FennTheme.BrandLabel)
            color: FennTheme.primary
        }
        Item {
            Layout.fillWidth: true
    // Pills share the row's free width equally whatever their titles' lengths.
    Layout.preferredWidth: 1
        }
    }
    background: PlayerButtonFace {
        flattened: button.flattened
        radius: 16
        color: Qt.alpha(FennTheme.primary, 0.1)
    }

    FocusRing {
        controlRadius: 16
    }
}
