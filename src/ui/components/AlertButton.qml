import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// One button of an alert; the default one is orange, a destructive one's text red.
Button {
    id: button

    required property var modelData
    readonly property var choice: modelData
    signal chosen(int index)

    objectName: "alertButton" + choice.index
    text: choice.text
    Accessible.name: choice.text
    palette.buttonText: choice.isDefault ? FennTheme.black : choice.isDestructive ? FennTheme.red : FennTheme.primary
    onClicked: chosen(choice.index)

    background: Rectangle {
        implicitHeight: 30
        radius: 7
        color: button.choice.isDefault ? FennTheme.orange : FennTheme.background
        antialiasing: true
    }

    FocusRing {
        controlRadius: 7
    }
}
