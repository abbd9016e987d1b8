import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// One large song card: the artwork filling it under a darkening gradient, the badge, the title, the
// artist and the one control that plays.
Item {
    id: card

    required property track track

    signal play

    objectName: "featuredCarouselCard"

    ArtworkLoader {
        id: loader
        service: Views.artwork
        address: card.track.hasArtworkURL ? card.track.artworkURL : ""
        target: picture
    }

    Rectangle {
        anchors.fill: parent
        visible: !loader.hasImage
        radius: 24
        color: Qt.alpha(FennTheme.orange, 0.22)
        antialiasing: true

        Symbol {
            objectName: "featuredPlaceholderNote"
            anchors.centerIn: parent
            name: "music.note"
            color: FennTheme.orange
        }
    }
    RoundedImage {
        id: picture
        objectName: "featuredCarouselArtwork"
        anchors.fill: parent
        visible: loader.hasImage
        radius: 24
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        antialiasing: true
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.alpha(FennTheme.black, 0)
            }
            GradientStop {
                position: 1
                color: Qt.alpha(FennTheme.black, 0.88)
            }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        spacing: 7

        Label {
            objectName: "featuredBadge"
            leftPadding: 10
            rightPadding: 10
            topPadding: 4
            bottomPadding: 4
            text: qsTr("DESTACADA")
            textFormat: Text.PlainText
            font: FennTheme.font(FennTheme.BrandEyebrow)
            color: FennTheme.white
            background: Rectangle {
                radius: 8
                color: FennTheme.orange
                antialiasing: true
            }
        }
        Text {
            objectName: "featuredTitle"
            width: parent.width
            text: TextElision.elided(card.track.title, font, width)
            Accessible.name: card.track.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: FennTheme.font(FennTheme.BrandHero)
            color: FennTheme.white
        }
        Text {
            objectName: "featuredArtist"
            width: parent.width
            text: TextElision.elided(card.track.artist, font, width)
            Accessible.name: card.track.artist
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: FennTheme.font(FennTheme.BrandSubheadline)
            color: Qt.alpha(FennTheme.white, 0.85)
        }
        AbstractButton {
            objectName: "featuredPlay"
            FocusRing {
                controlRadius: height / 2
            }
            width: 168
            topPadding: 10
            bottomPadding: 10
            Accessible.name: qsTr("Reproducir")
            onClicked: card.play()

            background: Rectangle {
                radius: height / 2
                color: FennTheme.white
                antialiasing: true
            }
            contentItem: Item {
                implicitHeight: 18

                Row {
                    anchors.centerIn: parent
                    spacing: 8

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "play.fill"
                        color: FennTheme.orange
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Reproducir")
                        textFormat: Text.PlainText
                        font: FennTheme.font(FennTheme.BrandSubheadlineBold)
                        color: FennTheme.black
                    }
                }
            }
        }
    }
}
