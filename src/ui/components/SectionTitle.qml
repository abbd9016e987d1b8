import QtQuick
import ZeduZizuz

// The heading of a feed or results section, in the brand face.
Text {
    property string title

    objectName: "sectionTitle"
    width: parent ? parent.width : implicitWidth
    leftPadding: 20
    rightPadding: 20
    topPadding: 24
    bottomPadding: 12
    text: TextElision.elided(title, font, width - leftPadding - rightPadding)
    Accessible.name: title
    textFormat: Text.PlainText
    elide: Text.ElideRight
    font: FennTheme.font(FennTheme.BrandSection)
    color: FennTheme.primary
}
