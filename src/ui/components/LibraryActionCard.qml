import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A library action: an orange symbol and a bold label centred on a card-coloured bar 56 high.
AbstractButton {
    id: card

    property string symbol
    property string label

    implicitHeight: 56
    Accessible.name: card.label

    background: Rectangle {
        radius: 14
        color: FennTheme.card
        antialiasing: true
    }
    contentItem: RowLayout {
        spacing: 6

        Item {
            Layout.fillWidth: true
        }
        Symbol {
            name: card.symbol
            color: FennTheme.orange
        }
        Text {
            Layout.fillWidth: implicitWidth > width
            Layout.maximumWidth: implicitWidth
            text: card.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: FennTheme.font(FennTheme.BrandCalloutBold)
            color: FennTheme.primary
        }
        Item {
            Layout.fillWidth: true
        }
    }

    FocusRing {
        controlRadius: 14
    }
}
