import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A sheet header's plain "Cerrar" button, in the accent colour.
AbstractButton {
    id: button

    text: qsTr("Cerrar")
    hoverEnabled: true

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: FennTheme.orange
        opacity: button.pressed ? 0.5 : 1
    }

    FocusRing {
        controlRadius: 6
    }
}
