import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A panel anchored to an item, with a small arrow on the edge that points at it (arrowEdge: Qt.TopEdge puts
// the panel below the item, Qt.BottomEdge above it). A click outside or Escape closes it.
Popup {
    id: popover

    property Item anchorItem
    property int arrowEdge: Qt.TopEdge
    readonly property real arrowSize: 8
    // Counts the openings: a mapping is not redone when the items move, so each opening asks again.
    property int openings: 0
    readonly property point anchorCentre: openings >= 0 && anchorItem && parent ? anchorItem.mapToItem(parent, anchorItem.width / 2, anchorItem.height / 2) : Qt.point(0, 0)

    padding: 0
    // Escape reaches a popup only while it holds focus.
    focus: true
    onAboutToShow: openings++
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: anchorCentre.x - width / 2
    y: arrowEdge === Qt.BottomEdge ? anchorCentre.y - anchorItem.height / 2 - height - arrowSize : anchorCentre.y + anchorItem.height / 2 + arrowSize
    topMargin: 4
    bottomMargin: 4
    leftMargin: 4
    rightMargin: 4

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: FennTheme.card
            radius: 10
            antialiasing: true
        }
        Rectangle {
            width: popover.arrowSize * 1.5
            height: width
            rotation: 45
            color: FennTheme.card
            antialiasing: true
            x: popover.anchorCentre.x - popover.x - width / 2
            y: popover.arrowEdge === Qt.BottomEdge ? parent.height - height / 2 : -height / 2
        }
    }
}
