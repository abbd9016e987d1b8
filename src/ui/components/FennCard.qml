import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// Content padded by 16 on a card-coloured rounded rectangle; as large as its padded content.
Pane {
    padding: 16
    background: Rectangle {
        color: FennTheme.card
        radius: FennTheme.radius
        antialiasing: true
    }
}
