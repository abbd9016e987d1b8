pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The settings list: the header or, while searching, the search bar, over the groups whose rows match.
// Choosing a row asks for its page; the search stays as it was while pages lie on top.
Item {
    id: root

    // A row was chosen: its SettingsRoute.
    signal open(int route)

    objectName: "SettingsRoot"

    SettingsListController {
        id: list
        objectName: "settingsList"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FennSettingsHeader {
            objectName: "settingsHeader"
            Layout.fillWidth: true
            visible: !list.searchOpen
            title: qsTr("Ajustes")
            actionIcon: "magnifyingglass"
            action: () => list.openSearch()
        }

        Rectangle {
            objectName: "settingsSearchBar"
            FocusRing {
                control: field
                controlRadius: 16
            }

            Layout.fillWidth: true
            Layout.margins: 20
            visible: list.searchOpen
            implicitHeight: bar.implicitHeight + 26
            radius: 16
            color: FennTheme.card
            antialiasing: true
            // Each opening puts the cursor in the field.
            onVisibleChanged: if (visible) field.forceActiveFocus()

            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.margins: 13
                spacing: 12

                AbstractButton {
                    objectName: "settingsSearchClose"
                    FocusRing {
                        controlRadius: Math.min(width, height) / 2
                    }
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    focusPolicy: Qt.TabFocus
                    Accessible.name: qsTr("Cerrar búsqueda")
                    onClicked: list.closeSearch()

                    contentItem: Symbol {
                        name: "arrow.left"
                    }
                }
                Symbol {
                    name: "magnifyingglass"
                    color: FennTheme.muted
                }
                TextField {
                    id: field
                    objectName: "settingsSearchField"
                    Layout.fillWidth: true
                    padding: 0
                    background: null
                    color: FennTheme.primary
                    placeholderText: qsTr("Buscar en ajustes")
                    placeholderTextColor: FennTheme.muted
                    text: list.search
                    onTextEdited: list.search = text
                }
                AbstractButton {
                    objectName: "settingsSearchClear"
                    FocusRing {
                        controlRadius: Math.min(width, height) / 2
                    }
                    visible: list.showsClearButton
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    // The cursor stays in the field.
                    focusPolicy: Qt.TabFocus
                    Accessible.name: qsTr("Borrar búsqueda")
                    onClicked: list.clearQuery()

                    contentItem: Symbol {
                        name: "xmark.circle.fill"
                    }
                }
            }
        }

        ScrollView {
            id: scroll
            objectName: "settingsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            // Stops at its ends as every other list does: the rebound after an overshoot creeps the last
            // pixels at the pixel-aligned list's pace, a frame every 50-65 ms.
            Binding {
                target: scroll.contentItem
                property: "boundsBehavior"
                value: Flickable.StopAtBounds
            }

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 16

                Repeater {
                    model: list.groups

                    SettingsCardGroup {
                        id: group

                        required property var modelData

                        objectName: "settingsGroup"
                        title: group.modelData.title

                        Repeater {
                            model: group.modelData.rows

                            ColumnLayout {
                                id: entry

                                required property var modelData

                                Layout.fillWidth: true
                                spacing: 12

                                AbstractButton {
                                    objectName: "settingsRow"
                                    FocusRing {
                                        controlRadius: 8
                                    }
                                    Layout.fillWidth: true
                                    padding: 0
                                    Accessible.name: entry.modelData.title
                                    onClicked: root.open(entry.modelData.route)

                                    contentItem: SettingsRow {
                                        icon: entry.modelData.icon
                                        title: entry.modelData.title
                                        detail: entry.modelData.detail
                                    }
                                }
                                SettingsDivider {
                                    objectName: "settingsDivider"
                                    visible: entry.modelData.divider
                                }
                            }
                        }
                    }
                }

                Item {
                    Layout.preferredHeight: 20
                }
            }
        }
    }
}
