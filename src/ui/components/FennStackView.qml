import QtQuick
import QtQuick.Controls.Basic

// A tab's own stack of pages. Escape and Alt+Left go back one page from anywhere in it, as a page's back
// button does; an open alert, sheet or menu takes the key first.
StackView {
    id: stack

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: stack.depth > 1 && stack.enabled && stack.visible
        onActivated: stack.pop()
    }
}
