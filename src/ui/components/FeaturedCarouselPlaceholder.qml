import QtQuick
import ZeduZizuz

// The carousel's place while the feed's first songs load.
Item {
    objectName: "featuredCarouselPlaceholder"
    width: parent ? parent.width : 390
    implicitHeight: 233 + 18

    Rectangle {
        x: 20
        width: parent.width - 40
        height: 233
        radius: 24
        color: FennTheme.card
        antialiasing: true

        FennSpinner {
            anchors.centerIn: parent
            running: true
        }
    }
}
