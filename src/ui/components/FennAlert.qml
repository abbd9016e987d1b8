import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZeduZizuz

// A modal question: title, message, optional fields, and its buttons in the order given. Pressing one
// reports its index and closes the alert.
Popup {
    id: alert

    property string title
    property string message
    // The buttons' texts, in order.
    property var buttons: [qsTr("Aceptar")]
    // The index of the button drawn in orange as the default; -1 for none.
    property int defaultButton: buttons.length - 1
    // Controls under the message, such as a text field.
    property alias fields: fieldColumn.data
    // The index of the button drawn in red as destructive; -1 for none.
    property int destructiveButton: -1
    signal triggered(int index)

    // The index first: a closed handler that treats closing as cancelling then sees the choice made.
    function choose(index: int) {
        triggered(index)
        close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 260
    // A margin of the window around it, whatever its texts hold.
    height: Math.min(implicitHeight, parent ? parent.height - 2 * 24 : implicitHeight)
    modal: true
    focus: true
    dim: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    // Each opening starts in the first field, else on the default button, so that Enter answers at once.
    onOpened: fieldColumn.children.length > 0 ? fieldColumn.children[0].forceActiveFocus() : buttonColumn.itemAt(alert.defaultButton)?.forceActiveFocus()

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

        // Never taller than the window allows: a long title or message scrolls here, the fields and the
        // buttons under it stay in view.
        Flickable {
            id: texts
            objectName: "alertTexts"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: textColumn.implicitHeight
            contentWidth: width
            contentHeight: textColumn.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                policy: texts.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Column {
                id: textColumn
                width: texts.width
                spacing: 10

                Label {
                    objectName: "alertTitle"
                    width: parent.width
                    // Clear of the scroll bar.
                    leftPadding: 8
                    rightPadding: 8
                    text: alert.title
                    textFormat: Text.PlainText
                    font: FennTheme.headline
                    color: FennTheme.primary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "alertMessage"
                    width: parent.width
                    leftPadding: 8
                    rightPadding: 8
                    visible: alert.message.length > 0
                    text: alert.message
                    textFormat: Text.PlainText
                    font: FennTheme.callout
                    color: FennTheme.muted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }
        ColumnLayout {
            id: fieldColumn
            Layout.fillWidth: true
            visible: children.length > 0
        }
        Repeater {
            id: buttonColumn
            model: alert.buttons.map((text, index) => ({ "text": text, "index": index, "isDefault": index === alert.defaultButton, "isDestructive": index === alert.destructiveButton }))
            onItemAdded: (index, item) => (item as AlertButton).chosen.connect(alert.choose)

            AlertButton {
                Layout.fillWidth: true
                Layout.topMargin: choice.index === 0 ? 6 : 0
            }
        }
    }
}
