import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import ZeduZizuz

// A pinned collection: symbol at the top, title and count at the bottom, on a diagonal gradient.
AbstractButton {
    id: card

    property string title
    property string subtitle
    property string symbol
    property color startColor
    property color endColor
    // The symbol's and the texts' colour.
    property color foreground: FennTheme.white

    implicitHeight: Math.max(145, implicitContentHeight + topPadding + bottomPadding)
    padding: 15
    Accessible.name: card.title

    background: Shape {
        // From the top-leading to the bottom-trailing corner, inside the rounded outline.
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: card.width
                y2: card.height
                GradientStop {
                    position: 0
                    color: card.startColor
                }
                GradientStop {
                    position: 1
                    color: card.endColor
                }
            }
            PathSvg {
                readonly property real w: card.width
                readonly property real h: card.height
                readonly property real r: 18
                path: `M ${r} 0 H ${w - r} A ${r} ${r} 0 0 1 ${w} ${r} V ${h - r} A ${r} ${r} 0 0 1 ${w - r} ${h} `
                      + `H ${r} A ${r} ${r} 0 0 1 0 ${h - r} V ${r} A ${r} ${r} 0 0 1 ${r} 0 Z`
            }
        }
    }
    contentItem: ColumnLayout {
        spacing: 10

        Symbol {
            objectName: "pinnedSymbol"
            name: card.symbol
            textSize: FennTheme.title2.pixelSize
            color: card.foreground
        }
        Item {
            Layout.fillHeight: true
        }
        Text {
            objectName: "pinnedTitle"
            Layout.fillWidth: true
            text: TextElision.elided(card.title, font, width, maximumLineCount)
            Accessible.name: card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font: FennTheme.fennHeadline
            color: card.foreground
        }
        Text {
            objectName: "pinnedSubtitle"
            Layout.fillWidth: true
            text: TextElision.elided(card.subtitle, font, width)
            Accessible.name: card.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: FennTheme.fennCaption
            color: Qt.rgba(card.foreground.r, card.foreground.g, card.foreground.b, 0.75)
        }
    }

    FocusRing {
        controlRadius: 18
    }
}
