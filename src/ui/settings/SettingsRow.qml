import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// Symbol, title over a detail cut to two lines, and a chevron; the owner makes it clickable. A row that
// opens nothing shows no chevron.
RowLayout {
    id: row

    property string icon
    property string title
    property string detail
    property bool chevron: true

    Layout.fillWidth: true
    spacing: 12

    Symbol {
        Layout.preferredWidth: 24
        Layout.alignment: Qt.AlignVCenter
        name: row.icon
        color: FennTheme.orange
    }

    // A positioner, not a layout: wrapped text settles its height only once its width is known, and a nested
    // layout would keep the height it had at width 0.
    Column {
        id: texts
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "rowTitle"
            width: texts.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: FennTheme.primary
        }
        Label {
            objectName: "rowDetail"
            width: texts.width
            text: TextElision.elided(row.detail, font, width, maximumLineCount)
            Accessible.name: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: FennTheme.caption
            color: FennTheme.muted
        }
    }

    Symbol {
        objectName: "rowChevron"
        visible: row.chevron
        name: "chevron.right"
        textSize: FennTheme.caption.pixelSize
        color: FennTheme.muted
    }
}
