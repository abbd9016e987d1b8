import QtQuick
import ZeduZizuz

// A short text whose digits each sit in a cell of the widest digit's width, so that it keeps its width as
// they change: the brand face's digits are proportional and the font cannot be asked for tabular ones.
// Every cell is a whole number of pixels wide: like digits then stand evenly apart once drawn on the grid.
Row {
    id: label

    property string text
    property font font: FennTheme.fennCaption
    property color color: FennTheme.muted
    readonly property real cellWidth: Math.ceil(Math.max(...Array.from("0123456789", digit => metrics.advanceWidth(digit))))

    FontMetrics {
        id: metrics
        font: label.font
    }

    // Each character with what it is drawn with; a digit's cell is the widest digit's width, 0 for others.
    Repeater {
        model: Array.from(label.text, character => ({ "character": character, "cell": character >= "0" && character <= "9" ? label.cellWidth : 0, "font": label.font, "color": label.color }))

        Text {
            required property var modelData
            width: modelData.cell > 0 ? modelData.cell : Math.ceil(implicitWidth)
            text: modelData.character
            textFormat: Text.PlainText
            font: modelData.font
            color: modelData.color
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
