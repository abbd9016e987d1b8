pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The tab bar: the four tabs in a capsule with one orange pill sliding to the selected tab, and on Home
// the round button whose popover identifies a song or shuffles. `selection` is the selected tab, written
// back by the navigation; `openRecognition` shows the song recognition, offered only while
// `recognitionAvailable` (a lookup service is configured).
Item {
    id: bar

    property int selection: FennTab.Home
    property bool showHomeActions: false
    property bool recognitionAvailable: App.recognitionConfigured
    // What "Aleatorio" starts.
    property ShuffleController shuffler: App.shuffler
    readonly property bool onHome: selection === FennTab.Home
    readonly property var symbols: ["house.fill", "magnifyingglass", "books.vertical.fill", "gearshape.fill"]
    readonly property font titleFont: FennTheme.font(FennTheme.BrandLabel)

    signal openRecognition

    objectName: "BottomNavigation"
    implicitWidth: 390
    implicitHeight: 73

    // Leaving Home takes the popover away with its button.
    onOnHomeChanged: if (!onHome) showHomeActions = false

    component Spring: SpringAnimation {
        // A spring of response 0.34 s and damping fraction 0.82, stepped every 16 ms as Qt does: stiffness
        // (2π / response)² and friction 4π · fraction / response, each times the step.
        spring: Math.pow(2 * Math.PI / 0.34, 2) * 0.016
        damping: 4 * Math.PI * 0.82 / 0.34 * 0.016
        epsilon: 0.25
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.alpha(FennTheme.background, 0.94)
    }

    Row {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        y: 7
        height: 56

        Rectangle {
            id: capsule
            objectName: "tabCapsule"
            anchors.verticalCenter: parent.verticalCenter
            width: tabs.width + 8
            height: tabs.height + 8
            radius: height / 2
            color: FennTheme.card
            antialiasing: true

            Rectangle {
                id: pill
                objectName: "selectedPill"
                readonly property Item target: tabButtons.count > bar.selection ? tabButtons.itemAt(bar.selection) : null
                x: target ? tabs.x + target.x : 4
                y: 4
                width: target ? target.width : 48
                height: 48
                radius: 24
                color: FennTheme.orange
                antialiasing: true

                Behavior on x {
                    Spring {}
                }
                Behavior on width {
                    Spring {}
                }
            }

            Row {
                id: tabs
                x: 4
                y: 4

                Repeater {
                    id: tabButtons
                    model: FennTab.all()

                    AbstractButton {
                        id: tabButton

                        required property int modelData
                        readonly property bool selected: bar.selection === tabButton.modelData
                        readonly property bool titled: tabButton.selected && tabButton.modelData !== FennTab.Search

                        objectName: "tab-" + FennTab.name(tabButton.modelData)
                        FocusRing {
                            controlRadius: height / 2
                        }
                        height: 48
                        implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
                        leftPadding: titled ? 16 : 12
                        rightPadding: titled ? 16 : 12
                        Accessible.name: FennTab.name(tabButton.modelData)
                        onClicked: bar.selection = tabButton.modelData

                        contentItem: Row {
                            spacing: tabButton.titled ? 8 : 0

                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: bar.symbols[tabButton.modelData]
                                font.pixelSize: 18 // an icon sized to the tab
                                color: tabButton.selected ? FennTheme.white : FennTheme.muted
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: tabButton.titled
                                text: FennTab.name(tabButton.modelData)
                                textFormat: Text.PlainText
                                font: bar.titleFont
                                color: FennTheme.white
                                maximumLineCount: 1
                                // The title comes in from the leading side as it fades in.
                                opacity: tabButton.titled ? 1 : 0
                                transform: Translate {
                                    x: tabButton.titled ? 0 : -8
                                    Behavior on x {
                                        Spring {}
                                    }
                                }
                                Behavior on opacity {
                                    NumberAnimation {
                                        duration: 200
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // The home-actions button with the gap before it, growing and shrinking as it comes and goes.
        Item {
            objectName: "homeActionsSlot"
            height: 56
            width: bar.onHome ? 64 : 0
            Behavior on width {
                Spring {}
            }

            AbstractButton {
                id: homeActions
                objectName: "homeActionsButton"
                FocusRing {
                    controlRadius: width / 2
                }
                x: 8
                width: 56
                height: 56
                scale: bar.onHome ? 1 : 0.00001
                opacity: bar.onHome ? 1 : 0
                visible: opacity > 0
                enabled: bar.onHome
                Accessible.name: qsTr("Más")
                onClicked: bar.showHomeActions = !bar.showHomeActions

                Behavior on scale {
                    Spring {
                        epsilon: 0.002
                    }
                }
                Behavior on opacity {
                    NumberAnimation {
                        duration: 200
                    }
                }

                background: Rectangle {
                    radius: width / 2
                    color: FennTheme.orange
                    antialiasing: true
                }
                contentItem: Symbol {
                    name: "ellipsis"
                    font.pixelSize: 19 // an icon sized to the round button
                    font.bold: true
                    color: FennTheme.white
                }
            }
        }
    }

    // The popover is made the first time it opens, by address, so that the window's start compiles none of it.
    Loader {
        id: homeActionsLoader
    }
    onShowHomeActionsChanged: {
        if (showHomeActions && homeActionsLoader.status === Loader.Null)
            homeActionsLoader.setSource("HomeActionsPopover.qml", {bar: bar, anchorItem: homeActions})
    }
}
