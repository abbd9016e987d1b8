import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A genre of the search screen's grid: its name and symbol in white on a gradient of its colour.
AbstractButton {
    id: genre

    property string title
    property color tint
    property string symbol

    objectName: "genreCard"
    implicitHeight: 82
    padding: 15
    Accessible.name: genre.title

    background: Rectangle {
        radius: 17
        antialiasing: true
        gradient: Gradient {
            GradientStop {
                position: 0
                color: genre.tint
            }
            GradientStop {
                position: 1
                color: Qt.darker(genre.tint, 1.35)
            }
        }
    }
    contentItem: Item {
        Text {
            anchors.left: parent.left
            anchors.right: icon.left
            anchors.verticalCenter: parent.verticalCenter
            text: genre.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: FennTheme.fennHeadline
            color: FennTheme.white
        }
        Symbol {
            id: icon
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: genre.symbol
            font.pixelSize: FennTheme.title2.pixelSize
            color: FennTheme.white
        }
    }
}
