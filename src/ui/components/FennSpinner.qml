pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The one progress spinner: a wheel of dots in the brand orange unless a view asks for its own colour,
// drawn whole from its first frame (the stock indicator fades in over a quarter second, so a short wait
// showed next to nothing).
BusyIndicator {
    id: spinner

    property color color: FennTheme.orange

    objectName: "fennSpinner"

    contentItem: Item {
        implicitWidth: 48
        implicitHeight: 48
        visible: spinner.running

        Item {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width

            Repeater {
                model: 8

                Rectangle {
                    required property int index
                    readonly property real wheelSize: parent ? parent.width : 0
                    readonly property real reach: (wheelSize - width) / 2

                    width: wheelSize / 6
                    height: width
                    radius: width / 2
                    x: reach + reach * Math.sin(index * Math.PI / 4)
                    y: reach - reach * Math.cos(index * Math.PI / 4)
                    // The leading dot, last clockwise, is full; the trail fades behind it.
                    opacity: 0.25 + 0.75 * index / 7
                    color: spinner.color
                    antialiasing: true
                }
            }

            // Turned on the animation timer, not as an animator: without vertical sync an animator asks
            // for a frame as soon as the last one is drawn, hundreds a second for a wheel of dots.
            NumberAnimation on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: spinner.running && spinner.visible
            }
        }
    }
}
