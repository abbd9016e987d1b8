import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The one window, 390 wide and as tall as its screen lets it be up to 844: the root view in the brand font,
// orange for controls.
ApplicationWindow {
    id: window

    visible: true
    title: "ZeduZizuz"
    color: FennTheme.background
    font: FennTheme.fennBody

    // The Basic style has no accent role: it draws progress, sliders and busy indicators with `dark` and
    // selections with `highlight`.
    palette.highlight: FennTheme.orange
    palette.dark: FennTheme.orange
    palette.highlightedText: FennTheme.black
    palette.window: FennTheme.background
    palette.windowText: FennTheme.primary
    palette.base: FennTheme.card
    palette.text: FennTheme.primary
    palette.button: FennTheme.card
    palette.buttonText: FennTheme.primary
    palette.placeholderText: FennTheme.muted

    WindowFit {
        window: window
    }

    FennRootView {
        objectName: "rootView"
        anchors.fill: parent
    }
}
