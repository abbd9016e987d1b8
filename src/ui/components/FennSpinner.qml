import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.Basic.impl
import ZeduZizuz

// The one progress spinner: in the brand orange unless a view asks for its own colour, and drawn from its
// first frame (the stock indicator fades in over a quarter second, so a short wait showed nothing).
BusyIndicator {
    id: spinner

    property color color: FennTheme.orange

    objectName: "fennSpinner"
    palette.dark: color

    contentItem: BusyIndicatorImpl {
        implicitWidth: 48
        implicitHeight: 48
        pen: spinner.color
        fill: spinner.color
        running: spinner.running
        visible: spinner.running
    }
}
