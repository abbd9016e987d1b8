import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZeduZizuz

// The brand row, one trailing button and the large title. The back button wins over an action; an action
// shows only when both its symbol and its handler are given.
ColumnLayout {
    id: header

    property string title
    property bool back: false
    property string actionIcon
    property var action: null
    // The page stack the back button steps back on; by default the one this page sits on.
    property T.StackView stack: StackView.view

    readonly property bool showsBack: back
    readonly property bool showsAction: !back && actionIcon !== "" && typeof action === "function"

    spacing: 16

    RowLayout {
        Layout.topMargin: 18
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.fillWidth: true
        spacing: 11

        BrandLogo {
            Layout.preferredWidth: 42
            Layout.preferredHeight: 42
        }

        ColumnLayout {
            spacing: 2
            FennBrandText {
                font: FennTheme.fennTitle2
            }
            Label {
                objectName: "versionCaption"
                text: "v" + App.appVersion
                textFormat: Text.PlainText
                font: FennTheme.fennCaption
                color: FennTheme.muted
            }
        }

        Item { Layout.fillWidth: true }

        AbstractButton {
            objectName: "backButton"
            FocusRing {
                controlRadius: width / 2
            }
            visible: header.showsBack
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            Accessible.name: qsTr("Atrás")
            background: Rectangle {
                radius: width / 2
                color: FennTheme.card
                antialiasing: true
            }
            contentItem: Symbol {
                name: "arrow.left"
                textSize: FennTheme.title2.pixelSize
                color: FennTheme.orange
            }
            onClicked: if (header.stack) header.stack.pop()
        }

        AbstractButton {
            objectName: "actionButton"
            FocusRing {
                controlRadius: Math.min(width, height) / 2
            }
            visible: header.showsAction
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            contentItem: Symbol {
                name: header.actionIcon
                textSize: FennTheme.title2.pixelSize
            }
            onClicked: header.action.call(null)
        }
    }

    Label {
        objectName: "headerTitle"
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.fillWidth: true
        text: header.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: FennTheme.fennLargeTitle
        color: FennTheme.primary
    }
}
