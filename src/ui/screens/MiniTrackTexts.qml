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

    // From the whole texts: the shown ones are cut to the width this gives.
    implicitWidth: Math.ceil(Math.max(titleMetrics.advanceWidth(title), artistMetrics.advanceWidth(artist)))

    FontMetrics {
        id: titleMetrics
        font: titleText.font
    }
    FontMetrics {
        id: artistMetrics
        font: artistText.font
    }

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
            text: texts.failed ? texts.artist : TextElision.elided(texts.artist, font, width)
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
