import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZeduZizuz

// A modal question: title, message, and its buttons in the order given. Pressing one closes the alert and
// reports its index.
Popup {
    id: alert

    property string title
    property string message
    // The buttons' texts, in order.
    property var buttons: [qsTr("Aceptar")]
    // The index of the button drawn in orange as the default; -1 for none.
    property int defaultButton: buttons.length - 1
    // The index of the button drawn in red as destructive; -1 for none.
    property int destructiveButton: -1
    signal triggered(int index)

    function choose(index: int) {
        close()
        triggered(index)
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 260
    modal: true
    focus: true
    dim: true
    padding: 20
    closePolicy: Popup.CloseOnEscape

    T.Overlay.modal: Rectangle {
        color: FennTheme.scrim
    }

    background: Rectangle {
        color: FennTheme.card
        radius: FennTheme.sheetRadius
        antialiasing: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: alert.title
            textFormat: Text.PlainText
            font: FennTheme.headline
            color: FennTheme.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: alert.message.length > 0
            text: alert.message
            textFormat: Text.PlainText
            font: FennTheme.callout
            color: FennTheme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Repeater {
            model: alert.buttons.map((text, index) => ({ "text": text, "index": index, "isDefault": index === alert.defaultButton, "isDestructive": index === alert.destructiveButton }))
            onItemAdded: (index, item) => (item as AlertButton).chosen.connect(alert.choose)

            AlertButton {
                Layout.fillWidth: true
                Layout.topMargin: choice.index === 0 ? 6 : 0
            }
        }
    }
}
