import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The artists of a search as a row of round pictures with their names; a tap opens the artist.
ListView {
    id: artistRow

    signal opened(string name, url artworkURL)

    objectName: "searchArtists"
    // As tall as its tallest name: one line unless some name takes two.
    height: 104 + 7 + nameSizes.childrenRect.height
    orientation: ListView.Horizontal
    spacing: 14
    leftMargin: 20
    rightMargin: 20
    boundsBehavior: Flickable.StopAtBounds

    delegate: AbstractButton {
        id: artist
        required property string name
        required property url artworkURL
        objectName: "searchArtist"
        FocusRing {
            controlRadius: 12
        }
        width: 104
        height: artist.ListView.view.height
        Accessible.name: artist.name
        onClicked: (artist.ListView.view as ArtistRow).opened(artist.name, artist.artworkURL)

        ArtworkLoader {
            id: artistLoader
            service: Views.artwork
            address: artist.artworkURL
            target: artistPicture
        }

        Column {
            spacing: 7

            Item {
                width: 104
                height: 104

                Rectangle {
                    anchors.fill: parent
                    visible: !artistLoader.hasImage
                    radius: 52
                    color: FennTheme.card
                    antialiasing: true

                    Symbol {
                        anchors.centerIn: parent
                        name: "music.mic"
                        font.pixelSize: 30 // fills the placeholder disc
                        color: FennTheme.orange
                    }
                }
                RoundedImage {
                    id: artistPicture
                    anchors.fill: parent
                    visible: artistLoader.hasImage
                    circle: true
                }
            }
            ArtistName {
                objectName: "searchArtistName"
                text: artist.name
            }
        }
    }

    // Every name laid out unseen, stacked on one another: the row takes the height of the tallest, also of
    // names whose cards are not built yet.
    Item {
        id: nameSizes
        visible: false

        Repeater {
            model: artistRow.model

            ArtistName {
                required property string name
                text: name
            }
        }
    }

    component ArtistName: Text {
        width: 104
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 2
        font: FennTheme.font(FennTheme.BrandCaptionBold)
        color: FennTheme.primary
    }
}
