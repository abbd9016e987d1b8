import QtQuick
import ZeduZizuz

// The settings tab: the list, and over it the pages its rows open, each built anew on every push and gone
// when its back button takes it off.
FennStackView {
    id: stack

    // The page of each SettingsRoute, in the routes' order.
    readonly property list<Component> pages: [
        Component { AccountPage {} },
        Component { AudioPage {} },
        Component { VedozAzozuverPage {} },
        Component { AppearancePage {} },
        Component { NotificationsPage {} },
        Component { PrivacyPage {} },
        Component { StoragePage {} },
        Component { UpdatePage {} },
        Component { AboutPage {} }
    ]

    objectName: "SettingsScreen"
    clip: true

    initialItem: SettingsRoot {
        onOpen: route => stack.push(stack.pages[route])
    }
}
