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
            font: FennTheme.headline
            color: FennTheme.primary
        }
        Label {
            objectName: "updateMessage"
            Layout.fillWidth: true
            text: controller.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FennTheme.caption
            color: FennTheme.muted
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
