import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The colour theme: choosing a row stores its text, and the window follows at once.
SettingsPage {
    id: page
    objectName: "AppearancePage"
    title: "Apariencia"

    SettingsCardGroup {
        title: "TEMA"

        Repeater {
            model: ["Claro", "Oscuro", "Sistema"]

            ColumnLayout {
                id: choice
                required property int index
                required property string modelData

                Layout.fillWidth: true
                spacing: 12

                AbstractButton {
                    objectName: "themeRow" + choice.modelData
                    FocusRing {
                        controlRadius: 8
                    }
                    Layout.fillWidth: true
                    checkable: false
                    Accessible.name: choice.modelData
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: App.settings.theme === choice.modelData
                    onClicked: App.settings.theme = choice.modelData

                    contentItem: RowLayout {
                        spacing: 12
                        Symbol {
                            objectName: "themeMark"
                            name: App.settings.theme === choice.modelData ? "largecircle.fill.circle" : "circle"
                            color: FennTheme.orange
                        }
                        Label {
                            text: choice.modelData
                            textFormat: Text.PlainText
                            color: FennTheme.primary
                        }
                        Item { Layout.fillWidth: true }
                    }
                }

                SettingsDivider {
                    visible: choice.index < 2
                }
            }
        }
    }
}
