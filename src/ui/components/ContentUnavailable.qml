import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// An empty state: a large symbol, a title and a description, centred one above the other.
Column {
    id: unavailable

    property string symbol
    property string title
    property string description

    spacing: 8

    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: unavailable.symbol
        font.pixelSize: 44 // an illustration above the title
        color: FennTheme.muted
    }
    Label {
        width: unavailable.width
        text: unavailable.title
        textFormat: Text.PlainText
        font: FennTheme.font(FennTheme.Title2Bold)
        color: FennTheme.primary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Label {
        width: unavailable.width
        visible: unavailable.description.length > 0
        text: unavailable.description
        textFormat: Text.PlainText
        font: FennTheme.body
        color: FennTheme.muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
