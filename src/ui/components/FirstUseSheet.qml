import QtQuick
import ZeduZizuz

// A sheet over the window with the screen at `screen`, made the first time it is wanted and kept from then
// on. Swiped away, or dismissed by its screen, it asks its owner to stop wanting it.
FirstUseLoader {
    id: slot

    property url screen
    property string sheetName

    signal closeRequested

    // The component reads this loader's properties.
    // qmllint disable unqualified
    sourceComponent: Item {
        FennSheet {
            id: sheet
            objectName: slot.sheetName
            presented: slot.wanted
            onDismissed: slot.closeRequested()
            source: slot.screen
        }

        Connections {
            // Untyped: naming the screen's type would compile it with the window.
            target: (sheet.contentItem as Loader).item
            ignoreUnknownSignals: true

            function onDismiss() {
                slot.closeRequested()
            }
        }
    }
    // qmllint enable unqualified
}
