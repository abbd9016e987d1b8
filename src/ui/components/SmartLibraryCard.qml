import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A smart collection: a coloured symbol, the title and its line under it on a card-coloured tile.
AbstractButton {
    id: card

    property string title
    property string subtitle
    property string symbol
    property color color

    implicitHeight: Math.max(120, implicitContentHeight + topPadding + bottomPadding)
    padding: 15
    Accessible.name: card.title

    background: Rectangle {
        radius: 18
        color: FennTheme.card
        antialiasing: true
    }
    // Leading, and centred in height when the tile is taller than its content.
    contentItem: Item {
        implicitHeight: children[0].implicitHeight

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Symbol {
                name: card.symbol
                textSize: FennTheme.title2.pixelSize
                color: card.color
            }
            Text {
                objectName: "smartTitle"
                width: parent.width
                text: TextElision.elided(card.title, font, width)
                Accessible.name: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: FennTheme.fennHeadline
                color: FennTheme.primary
            }
            Text {
                objectName: "smartSubtitle"
                width: parent.width
                text: TextElision.elided(card.subtitle, font, width)
                Accessible.name: card.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: FennTheme.fennCaption
                color: FennTheme.muted
            }
        }
    }

    FocusRing {
        controlRadius: 18
    }
}
