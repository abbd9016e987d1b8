pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The first-run choice of up to eight artists. Searches as the user types, keeps the choice across searches
// and saves it through the account store; `completed` follows a successful save.
Item {
    id: screen

    signal completed

    objectName: "ArtistOnboardingScreen"
    implicitWidth: 390
    implicitHeight: 650

    ArtistOnboardingController {
        id: onboarding
        objectName: "onboardingModel"
        catalog: App.catalogSearch
        account: App.account
        onCompleted: screen.completed()
    }

    Rectangle {
        anchors.fill: parent
        color: FennTheme.background
    }

    ColumnLayout {
        objectName: "onboardingColumn"
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        FennBrand {
            Layout.alignment: Qt.AlignHCenter
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Elige tus artistas")
            textFormat: Text.PlainText
            font: FennTheme.fennTitle
            color: FennTheme.primary
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Selecciona al menos uno para personalizar tu inicio.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: FennTheme.fennCaption
            color: FennTheme.muted
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: searchRow.implicitHeight + 2 * 12
            radius: 15
            color: FennTheme.card

            FocusRing {
                control: artistSearchField
                controlRadius: 15
            }

            RowLayout {
                id: searchRow
                anchors.fill: parent
                anchors.margins: 12

                Symbol {
                    Layout.alignment: Qt.AlignVCenter
                    name: "magnifyingglass"
                    color: FennTheme.muted
                }
                TextField {
                    id: artistSearchField
                    objectName: "artistSearchField"
                    Layout.fillWidth: true
                    padding: 0
                    background: null
                    font: FennTheme.fennBody
                    color: FennTheme.primary
                    placeholderText: qsTr("Buscar artistas")
                    placeholderTextColor: FennTheme.muted
                    text: onboarding.query
                    onTextEdited: onboarding.query = text
                }
            }
        }

        // The spinner in the middle of the free height while a search runs, else the grid.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "artistSearching"
                anchors.centerIn: parent
                spacing: 8
                visible: onboarding.loading

                FennSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: onboarding.loading
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Buscando artistas…")
                    textFormat: Text.PlainText
                    font: FennTheme.fennBody
                    color: FennTheme.muted
                }
            }

            GridView {
                id: grid
                objectName: "artistGrid"
                anchors.fill: parent
                visible: !onboarding.loading
                clip: true
                topMargin: 8
                bottomMargin: 8
                cellWidth: Math.floor(width / 3)
                // The card, then the room between rows.
                cellHeight: 92 + 7 + 2 * Math.ceil(FennTheme.caption.pixelSize * 1.25) + 14
                boundsBehavior: Flickable.StopAtBounds
                model: onboarding.artists
                ScrollBar.vertical: ScrollBar {}

                delegate: AbstractButton {
                    id: card
                    required property var modelData
                    readonly property bool selected: onboarding.selectedIDs.includes(modelData.id)

                    objectName: "artistCard"
                    FocusRing {
                        controlRadius: 12
                    }
                    width: grid.cellWidth
                    height: grid.cellHeight - 14
                    Accessible.name: modelData.name
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: onboarding.toggle(modelData.id)

                    ArtworkLoader {
                        id: picture
                        service: Views.artwork
                        address: card.modelData.artworkURL
                        target: artistPicture
                    }

                    Column {
                        spacing: 7

                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 92
                            height: 92

                            Rectangle {
                                objectName: "artistPlaceholder"
                                anchors.fill: parent
                                visible: !picture.hasImage
                                radius: width / 2
                                color: FennTheme.card
                                antialiasing: true

                                Symbol {
                                    anchors.centerIn: parent
                                    name: "music.mic"
                                    objectName: "onboardingPlaceholderSymbol"
                                    color: FennTheme.orange
                                }
                            }
                            RoundedImage {
                                id: artistPicture
                                anchors.fill: parent
                                visible: picture.hasImage
                                circle: true
                            }
                            Rectangle {
                                objectName: "selectedBadge"
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                visible: card.selected
                                width: check.implicitWidth + 2 * 6
                                height: width
                                radius: width / 2
                                color: FennTheme.orange
                                antialiasing: true

                                Symbol {
                                    id: check
                                    anchors.centerIn: parent
                                    name: "checkmark"
                                    textSize: FennTheme.caption.pixelSize
                                    font.bold: true
                                    color: FennTheme.black
                                }
                            }
                        }
                        // The primary text colour: plain white would vanish on the light background.
                        Text {
                            objectName: "artistName"
                            width: card.width
                            text: TextElision.elided(card.modelData.name, font, width, maximumLineCount)
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            font: FennTheme.font(FennTheme.CaptionBold)
                            color: FennTheme.primary
                        }
                    }
                }
            }
        }

        Text {
            objectName: "onboardingMessage"
            Layout.fillWidth: true
            visible: onboarding.message.length > 0
            // The failure text as it is.
            text: onboarding.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: FennTheme.caption
            color: FennTheme.red
        }

        Button {
            id: continueButton
            objectName: "continueButton"
            FocusRing {
                controlRadius: 8
            }
            Layout.alignment: Qt.AlignHCenter
            enabled: onboarding.canContinue
            // Black on orange as the other prominent buttons (white on it is too faint); grey when disabled.
            text: onboarding.continueText
            font: FennTheme.fennBody
            leftPadding: 14
            rightPadding: 14
            topPadding: 6
            bottomPadding: 6
            onClicked: onboarding.save()

            contentItem: Text {
                text: continueButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: continueButton.font
                color: continueButton.enabled ? FennTheme.black : FennTheme.background
            }
            background: Rectangle {
                radius: 8
                color: continueButton.enabled ? FennTheme.orange : FennTheme.muted
            }
        }
    }
}
