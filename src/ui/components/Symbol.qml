import QtQuick
import ZeduZizuz

// A system symbol by its name, drawn from the icon font; a name the table does not know draws nothing.
// `textSize` is the size of the text style the symbol stands in (the body's unless set). The icon font's
// pictures fill only about three quarters of their em square, so the glyph is drawn a third larger to
// stand as tall as the text beside it; a view that wants an exact pixel size sets `font.pixelSize`.
Text {
    property string name
    property real textSize: FennTheme.fennBody.pixelSize

    text: SymbolTable.ligature(name)
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: Math.round(textSize * 4 / 3)
    color: FennTheme.primary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
