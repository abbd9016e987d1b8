import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A row button: an orange symbol in a 28-wide frame, a title and a caption under it.
AbstractButton {
    id: button

    property string symbol
    property string title
    property string subtitle

    topPadding: 10
    bottomPadding: 10
    Accessible.name: button.title

    contentItem: RowLayout {
        Symbol {
            Layout.preferredWidth: 28
            name: button.symbol
            color: FennTheme.orange
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                Layout.fillWidth: true
                text: button.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FennTheme.fennBody
                color: FennTheme.primary
            }
            Text {
                Layout.fillWidth: true
                text: button.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FennTheme.caption
                color: FennTheme.muted
            }
        }
    }

    FocusRing {
        controlRadius: 6
    }
}
