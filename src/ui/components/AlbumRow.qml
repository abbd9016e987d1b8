import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The albums of a search as a row of covers with album and artist; a tap opens the album.
ListView {
    id: albumRow

    signal opened(string name, string artist)

    objectName: "searchAlbums"
    height: 120 + 6 + 16 + 6 + 15
    orientation: ListView.Horizontal
    spacing: 14
    leftMargin: 20
    rightMargin: 20
    boundsBehavior: Flickable.StopAtBounds

    delegate: AbstractButton {
        id: album
        required property string name
        required property string artist
        required property track track
        objectName: "searchAlbum"
        FocusRing {
            controlRadius: 10
        }
        width: 120
        height: album.ListView.view.height
        Accessible.name: album.name
        onClicked: (album.ListView.view as AlbumRow).opened(album.name, album.artist)

        contentItem: Column {
            spacing: 6

            TrackArtwork {
                size: 120
                track: album.track
                hasTrack: true
            }
            Text {
                width: 120
                text: TextElision.elided(album.name, font, width)
                Accessible.name: album.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: FennTheme.font(FennTheme.BrandCaptionBold)
                color: FennTheme.primary
            }
            Text {
                width: 120
                text: TextElision.elided(album.artist, font, width)
                Accessible.name: album.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: FennTheme.font(FennTheme.BrandFootnote)
                color: FennTheme.muted
            }
        }
    }
}
