import QtQuick
import ZeduZizuz

// A system symbol by its name, drawn from the icon font; a name the table does not know draws nothing. Its
// size is the font's pixel size, the surrounding text's unless set.
Text {
    property string name

    text: SymbolTable.ligature(name)
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: FennTheme.fennBody.pixelSize
    color: FennTheme.primary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
