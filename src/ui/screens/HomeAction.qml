import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A row of the home-actions popover: a symbol and its text across the popover's width.
AbstractButton {
    id: action

    property string symbol

    width: 210 - 16
    padding: 10
    Accessible.name: text

    contentItem: Row {
        spacing: 8

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: action.symbol
            color: FennTheme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: action.text
            textFormat: Text.PlainText
            font: FennTheme.fennBody
            color: FennTheme.primary
        }
    }

    FocusRing {
        controlRadius: 8
    }
}
