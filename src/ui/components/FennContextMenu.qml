import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A context menu at the pointer: its entries are MenuItems (or Actions), in order.
Menu {
    id: menu

    padding: 4
    // Kept inside the window: opened near its right edge it moves left rather than being cut off.
    margins: 0

    background: Rectangle {
        implicitWidth: 200
        color: FennTheme.card
        radius: 8
        border.color: FennTheme.scrim
        antialiasing: true
    }

    delegate: MenuItem {
        id: entry
        implicitHeight: 26
        palette.windowText: FennTheme.primary
        palette.highlightedText: FennTheme.black
        background: Rectangle {
            radius: 5
            color: entry.highlighted ? FennTheme.orange : FennTheme.card
        }
    }
}
