import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import ZeduZizuz

// A modal panel of the given size over the dimmed window. Its content is built anew each time it is
// presented and destroyed when it goes. Escape and the content's own controls close it; `dismissed` tells
// the presenter, which sets its flag back.
Popup {
    id: sheet

    property bool presented: false
    property Component content
    // Or the content's file, resolved by the presenter: compiled only when the sheet is first presented.
    property url source
    signal dismissed

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    // Never taller than the window: the content gets the height there is, its lists scrolling in less.
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    modal: true
    focus: true
    dim: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    visible: presented
    onClosed: if (presented) sheet.dismissed()

    T.Overlay.modal: Rectangle {
        color: FennTheme.scrim
    }

    background: Rectangle {
        color: FennTheme.background
        radius: FennTheme.sheetRadius
        antialiasing: true
    }

    contentItem: Loader {
        active: sheet.presented
        sourceComponent: sheet.content
        source: sheet.source
    }
}
