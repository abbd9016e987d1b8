import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// Song recognition: the listen button until a song is identified, then its artwork, title and artist, and the
// store's status line. Built with a new store for each presentation; leaving it in any way stops listening.
Item {
    id: screen

    required property MusicRecognitionStore recognition
    // The presenter closes the sheet.
    signal dismiss

    objectName: "MusicRecognitionScreen"
    implicitWidth: 390
    implicitHeight: 650

    // The sheet is closed however it was closed: its content goes, and the microphone with it.
    Component.onDestruction: recognition.stop()

    // Always presented as a sheet: it keeps the sheet's rounded corners.
    Rectangle {
        anchors.fill: parent
        radius: FennTheme.sheetRadius
        antialiasing: true
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.alpha(FennTheme.orange, 0.32)
            }
            GradientStop {
                position: 0.5
                color: FennTheme.background
            }
        }
    }

    Column {
        objectName: "recognitionStack"
        y: 18
        width: parent.width
        spacing: 24

        Item {
            width: parent.width
            height: backButton.height

            AbstractButton {
                id: backButton
                objectName: "recognitionBackButton"
                FocusRing {
                    controlRadius: Math.min(width, height) / 2
                }
                x: 20
                contentItem: Symbol {
                    name: "arrow.left"
                    textSize: FennTheme.title2.pixelSize
                    color: FennTheme.orange
                }
                onClicked: {
                    screen.recognition.stop()
                    screen.dismiss()
                }
            }
        }

        FennBrand {
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Identificar canción")
            font: FennTheme.font(FennTheme.LargeTitleBold)
            color: FennTheme.primary
        }

        AbstractButton {
            objectName: "listenButton"
            FocusRing {
                controlRadius: width / 2
            }
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !screen.recognition.hasTitle
            onClicked: screen.recognition.toggleListening()

            contentItem: Item {
                implicitWidth: 220
                implicitHeight: 220

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Qt.alpha(FennTheme.orange, 0.18)
                    antialiasing: true
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 150
                    height: 150
                    radius: width / 2
                    color: FennTheme.orange
                    antialiasing: true
                }
                Symbol {
                    objectName: "listenSymbol"
                    anchors.centerIn: parent
                    name: screen.recognition.listening ? "waveform" : "shazam.logo.fill"
                    font.pixelSize: 62 // an icon sized to the listen disc
                    color: FennTheme.black
                }
            }
        }

        Item {
            objectName: "recognitionArtwork"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 210
            height: 210
            visible: screen.recognition.hasTitle

            // The artwork service loads http and https addresses only; any other leaves the placeholder.
            ArtworkLoader {
                id: artwork
                objectName: "recognitionArtworkLoader"
                service: Views.artwork
                address: screen.recognition.artworkURL
                target: picture
            }

            Rectangle {
                anchors.fill: parent
                visible: !artwork.hasImage
                radius: 28
                color: FennTheme.card
                antialiasing: true

                Symbol {
                    anchors.centerIn: parent
                    name: "music.note"
                    textSize: FennTheme.largeTitle.pixelSize
                    color: FennTheme.orange
                }
            }

            RoundedImage {
                id: picture
                anchors.fill: parent
                visible: artwork.hasImage
                radius: 28
            }
        }

        Text {
            objectName: "recognitionTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 40
            visible: screen.recognition.hasTitle
            text: screen.recognition.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: FennTheme.font(FennTheme.TitleBold)
            color: FennTheme.primary
        }

        Text {
            objectName: "recognitionArtist"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 40
            visible: screen.recognition.hasTitle
            text: screen.recognition.artist
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: FennTheme.muted
        }

        Text {
            objectName: "recognitionMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 40
            text: screen.recognition.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: FennTheme.muted
        }
    }
}
