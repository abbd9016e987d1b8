import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// An orange section title over a card; the rows go into the card's column, 12 apart.
ColumnLayout {
    id: group

    property string title
    default property alias content: rows.data

    Layout.fillWidth: true
    Layout.leftMargin: 20
    Layout.rightMargin: 20
    spacing: 8

    Label {
        objectName: "groupTitle"
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        text: group.title
        textFormat: Text.PlainText
        font: FennTheme.font(FennTheme.BrandCaptionBold)
        color: FennTheme.orange
    }

    FennCard {
        Layout.fillWidth: true

        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 12
        }
    }
}
