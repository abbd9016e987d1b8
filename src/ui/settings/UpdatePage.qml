import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The running version, the update store's status line, a check, and the update while a release is offered.
SettingsPage {
    id: page

    property UpdateStore updates: App.updates

    objectName: "UpdatePage"
    title: "Actualizaciones"

    UpdatePageController {
        id: controller
        updates: page.updates
    }

    SettingsCardGroup {
        title: "ZEDUZIZUZ"

        Label {
            objectName: "updateVersion"
            Layout.fillWidth: true
            text: controller.versionText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FennTheme.headline
            color: FennTheme.primary
        }
        // A release's long message scrolls in its own place: the buttons under it stay in view.
        Flickable {
            id: messageScroller
            objectName: "updateMessageScroller"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 160)
            // A release without a message leaves no blank line between the version and the buttons.
            visible: controller.message !== ""
            contentWidth: width
            contentHeight: messageText.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                policy: messageScroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Label {
                id: messageText
                objectName: "updateMessage"
                width: messageScroller.width
                // Clear of the scroll bar.
                rightPadding: 10
                text: controller.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FennTheme.caption
                color: FennTheme.muted
            }
        }
        SettingsPushButton {
            objectName: "checkButton"
            prominent: true
            text: controller.checkText
            enabled: controller.canCheck
            onClicked: controller.check()
        }
        SettingsPushButton {
            objectName: "updateButton"
            visible: controller.showsUpdate
            text: controller.updateText
            enabled: controller.canUpdate
            onClicked: controller.downloadLatest()
        }
    }
}
