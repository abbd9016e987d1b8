import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A labelled pop-up menu in a settings card: the title at the leading edge, the chosen row's text and the
// menu's arrows at the trailing one. The owner binds `currentIndex` and stores the user's choice from
// `activated`; an index of -1 shows no choice.
RowLayout {
    id: picker

    property string title
    property alias model: menu.model
    property alias currentIndex: menu.currentIndex
    readonly property alias menu: menu
    signal activated(int index)

    Layout.fillWidth: true
    spacing: 12

    Label {
        Layout.fillWidth: true
        text: picker.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: FennTheme.primary
    }

    ComboBox {
        id: menu
        objectName: "pickerMenu"
        FocusRing {
            controlRadius: 8
        }
        Accessible.name: picker.title
        leftPadding: 0
        rightPadding: indicator.width + 6
        onActivated: (index) => picker.activated(index)

        background: Item {}

        contentItem: Label {
            objectName: "pickerValue"
            text: menu.displayText
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            color: FennTheme.primary
        }

        indicator: Symbol {
            x: menu.width - width
            y: (menu.height - height) / 2
            name: "chevron.up.chevron.down"
            textSize: FennTheme.caption.pixelSize
            color: FennTheme.orange
        }

        delegate: ItemDelegate {
            id: entry
            required property int index
            required property string modelData
            objectName: "pickerEntry" + index
            width: ListView.view.width
            text: modelData
            highlighted: hovered || visualFocus
            contentItem: RowLayout {
                spacing: 8
                Symbol {
                    objectName: "pickerCheck"
                    Layout.preferredWidth: 16
                    name: "checkmark"
                    textSize: FennTheme.caption.pixelSize
                    color: FennTheme.orange
                    opacity: entry.ListView.isCurrentItem ? 1 : 0
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: FennTheme.primary
                }
            }
            background: Rectangle {
                color: entry.highlighted ? FennTheme.separator : FennTheme.card
            }
        }

        popup: Popup {
            y: menu.height
            x: menu.width - width
            width: Math.max(menu.width, 280)
            padding: 4
            implicitHeight: contentItem.implicitHeight + 8
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: menu.delegateModel
                // The chosen row carries the check mark; set again at each opening, since a view resets its
                // current row when its model changes.
                currentIndex: menu.popup.visible ? menu.currentIndex : -1
            }
            background: Rectangle {
                color: FennTheme.card
                radius: 10
                border.color: FennTheme.separator
                antialiasing: true
            }
        }
    }
}
