import QtQuick
import ZeduZizuz

// The mini player's title over its artist line, centred in the height it is given. A failure's message in
// place of the artist takes a second line. No implicit height: that line stands out of the bar's row rather
// than make the row taller and move the artwork.
Item {
    id: texts

    property string title
    property string artist
    property bool failed: false

    implicitWidth: Math.max(titleText.implicitWidth, artistText.implicitWidth)

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 3

        Text {
            id: titleText
            objectName: "miniTitle"
            width: parent.width
            text: TextElision.elided(texts.title, font, width)
            Accessible.name: texts.title
            textFormat: Text.PlainText
            font: FennTheme.fennHeadline
            color: FennTheme.primary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: artistText
            objectName: "miniArtist"
            width: parent.width
            text: TextElision.elided(texts.artist, font, width, maximumLineCount)
            Accessible.name: texts.artist
            textFormat: Text.PlainText
            font: FennTheme.fennCaption
            color: FennTheme.muted
            elide: Text.ElideRight
            wrapMode: texts.failed ? Text.Wrap : Text.NoWrap
            maximumLineCount: texts.failed ? 2 : 1
        }
    }
}
