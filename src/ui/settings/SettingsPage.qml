import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A pushed settings page: the header with its back button over a scrolling column of card groups, which
// bring their own side insets.
Item {
    id: page

    property string title
    default property alias content: column.data

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FennSettingsHeader {
            Layout.fillWidth: true
            title: page.title
            back: true
            stack: page.StackView.view
        }

        ScrollView {
            id: scroll
            objectName: "settingsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 18

                ColumnLayout {
                    id: column
                    Layout.fillWidth: true
                    spacing: 18
                }

                Item { Layout.preferredHeight: 26 }
            }
        }
    }
}
