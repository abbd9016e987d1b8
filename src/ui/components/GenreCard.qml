import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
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
    contentItem: RowLayout {
        Text {
            Layout.fillWidth: true
            text: TextElision.elided(genre.title, font, width)
            Accessible.name: genre.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: FennTheme.fennHeadline
            color: FennTheme.white
        }
        Symbol {
            name: genre.symbol
            textSize: FennTheme.title2.pixelSize
            color: FennTheme.white
        }
    }

    FocusRing {
        controlRadius: 17
    }
}
