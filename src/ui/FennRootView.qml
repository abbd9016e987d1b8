import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The window's whole content, back to front: the background, the hidden web player, the privacy shield, the
// tab column, and the account overlay. The full player and the song recognition are sheets over it.
Item {
    id: root

    property int tab: FennTab.Home
    property bool showPlayer: false
    property bool showRecognition: false
    property int overlay: App.accountOverlay.kind
    // The update prompt's model; the application owns it, as the update it starts outlives any view.
    readonly property UpdatePrompt updatePrompt: App.updatePrompt

    width: 390
    height: 844

    Rectangle {
        anchors.fill: parent
        color: FennTheme.background
    }

    YouTubePlaybackHost {
        objectName: "webPlayerHost"
        width: 1
        height: 1
        opacity: 0.01
        controller: App.player.youtube
        Accessible.ignored: true
    }

    PrivacyShieldItem {
        objectName: "privacyShield"
        width: 0
        height: 0
        shield: Views.privacyShield
    }

    KeyboardNavigation {
        objectName: "keyboardNavigation"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // Under an account overlay the tabs take neither clicks nor keyboard focus.
        enabled: root.overlay === AccountOverlay.None

        // Only the selected tab's screen exists: leaving a tab destroys its screen and its state. By address,
        // so that the screens not shown are not compiled (nor their imports loaded) before the first frame.
        Loader {
            objectName: "tabScreen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: ["screens/HomeScreen.qml", "screens/SearchScreen.qml", "screens/LibraryScreen.qml",
                     "screens/SettingsScreen.qml"][root.tab]
        }

        Loader {
            id: miniPlayerSlot
            objectName: "miniPlayerSlot"
            Layout.fillWidth: true
            active: App.player.hasTrack
            visible: active
            // By address: compiled with the first song, not with the window.
            source: "screens/MiniPlayer.qml"
        }

        BottomNavigation {
            id: navigation
            objectName: "bottomNavigation"
            Layout.fillWidth: true
            onSelectionChanged: root.tab = selection
            onOpenRecognition: root.showRecognition = true
        }
    }

    // The navigation writes its selection itself; this keeps it following the tab however that changes.
    Binding {
        target: navigation
        property: "selection"
        value: root.tab
    }

    Connections {
        target: miniPlayerSlot.item
        ignoreUnknownSignals: true

        function onOpen() {
            root.showPlayer = true
        }
        function onOpenArtist() {
            root.tab = FennTab.Search
        }
    }

    AccountLayer {
        objectName: "signInLayer"
        shown: root.overlay === AccountOverlay.SignIn
        fades: true

        // The loader sizes its item to the window: the screen keeps its own size in the middle. Loaded by
        // address, as the sheets' screens are, so that it is compiled only when it shows.
        Item {
            Loader {
                anchors.centerIn: parent
                width: 390
                height: Math.min(560, parent.height)
                source: "screens/AuthScreen.qml"
            }
        }
    }

    AccountLayer {
        objectName: "syncingLayer"
        shown: root.overlay === AccountOverlay.Syncing

        Item {
            Column {
                anchors.centerIn: parent
                spacing: 8

                FennSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Sincronizando tu cuenta…")
                    color: FennTheme.primary
                }
            }
        }
    }

    AccountLayer {
        objectName: "onboardingLayer"
        shown: root.overlay === AccountOverlay.Onboarding
        fades: true

        // Its completion (the sync that loads the chosen artists) is the application's: this screen is
        // destroyed as the profile turns onboarded.
        Item {
            Loader {
                anchors.centerIn: parent
                width: 390
                // No taller than the window: its artists' grid takes what height there is.
                height: Math.min(650, parent.height)
                source: "screens/ArtistOnboardingScreen.qml"
            }
        }
    }

    // The update prompt is made when first shown; its component reads this view's state.
    // qmllint disable unqualified
    FirstUseLoader {
        wanted: root.updatePrompt.shown
        sourceComponent: Item {
            // Closing it in any way postpones that release; "Actualizar" also starts the update.
            FennAlert {
                objectName: "updatePrompt"
                title: root.updatePrompt.title
                message: root.updatePrompt.message
                buttons: [qsTr("Después"), qsTr("Actualizar")]
                defaultButton: -1
                visible: root.updatePrompt.shown
                onClosed: if (root.updatePrompt.shown) root.updatePrompt.shown = false
                onTriggered: index => index === 0 ? root.updatePrompt.postpone() : root.updatePrompt.install()
            }
        }
    }
    // qmllint enable unqualified

    FirstUseSheet {
        wanted: root.showPlayer
        sheetName: "fullPlayerSheet"
        screen: Qt.resolvedUrl("screens/FullPlayerScreen.qml")
        onCloseRequested: root.showPlayer = false
    }

    FirstUseSheet {
        wanted: root.showRecognition
        sheetName: "recognitionSheet"
        screen: Qt.resolvedUrl("screens/RecognitionSheetScreen.qml")
        onCloseRequested: root.showRecognition = false
    }
}
