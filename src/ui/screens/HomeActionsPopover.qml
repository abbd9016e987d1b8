pragma ComponentBehavior: Bound

import QtQuick
import ZeduZizuz

// The navigation bar's home actions in their popover: identify a song, offered while the bar says recognition
// is available, and shuffle. Sits at the bar's corner, so that the popover maps its anchor as from the bar.
Item {
    id: slot

    required property BottomNavigation bar
    required property Item anchorItem

    FennPopover {
        objectName: "homeActionsPopover"
        anchorItem: slot.anchorItem
        arrowEdge: Qt.BottomEdge
        width: 210
        visible: slot.bar.showHomeActions
        onClosed: slot.bar.showHomeActions = false

        contentItem: Column {
            padding: 8
            spacing: 4

            HomeAction {
                objectName: "identifySongAction"
                visible: slot.bar.recognitionAvailable
                text: qsTr("Identificar canción")
                symbol: "mic.fill"
                onClicked: {
                    slot.bar.showHomeActions = false
                    slot.bar.openRecognition()
                }
            }
            HomeAction {
                objectName: "shuffleAction"
                text: qsTr("Aleatorio")
                symbol: "shuffle"
                onClicked: {
                    slot.bar.showHomeActions = false
                    slot.bar.shuffler.shuffle()
                }
            }
        }
    }
}
