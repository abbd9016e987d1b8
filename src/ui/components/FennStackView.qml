import QtQuick
import QtQuick.Controls.Basic

// A tab's own stack of pages. Escape and Alt+Left go back one page from anywhere in it, as a page's back
// button does; an open alert, sheet or menu takes the key first. Going back puts the focus where it was
// when the page opened, so that a keyboard user goes on from the row that opened it.
StackView {
    id: stack

    // For each page above the first, what had the focus in the stack as it opened (null when nothing had).
    property var openers: []

    function holds(item: Item): bool {
        for (let up = item; up; up = up.parent) {
            if (up === stack)
                return true
        }
        return false
    }

    onDepthChanged: {
        const focused = Window.activeFocusItem
        while (stack.openers.length < stack.depth - 1)
            stack.openers.push(focused && stack.holds(focused) ? focused : null)
        const kept = Math.max(0, stack.depth - 1)
        if (stack.openers.length <= kept)
            return
        const opener = stack.openers[kept]
        stack.openers.length = kept
        // The page below shows again only once the pop is done; a popup or another screen that has taken
        // the focus meanwhile keeps it.
        Qt.callLater(() => {
            const now = Window.activeFocusItem
            if (opener && opener.visible && (!now || stack.holds(now)))
                opener.forceActiveFocus()
        })
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: stack.depth > 1 && stack.enabled && stack.visible
        onActivated: stack.pop()
    }
}
