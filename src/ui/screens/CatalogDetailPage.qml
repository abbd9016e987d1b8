import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// An artist's or an album's page: its picture, name and line under it, a control that plays the songs
// from the first, and the songs that its catalog search found.
Item {
    id: page

    property string title
    property string subtitle
    property string query
    property url artworkURL
    // Empty for an artist page.
    property string albumFilter

    signal back

    objectName: "CatalogDetailPage"

    CatalogDetailController {
        id: detail
        catalog: App.catalogSearch
        player: App.player
        query: page.query
        albumFilter: page.albumFilter
    }

    ArtworkLoader {
        id: loader
        service: Views.artwork
        address: page.artworkURL
        target: picture
    }

    Column {
        id: head
        width: page.width
        spacing: 12

        Item {
            width: head.width
            height: 20 + backButton.height

            AbstractButton {
                id: backButton
                objectName: "detailBack"
                FocusRing {
                    controlRadius: Math.min(width, height) / 2
                }
                x: 20
                y: 20
                width: 36
                height: 36
                Accessible.name: qsTr("Atrás")
                onClicked: page.back()

                contentItem: Symbol {
                    name: "arrow.left"
                    textSize: FennTheme.title2.pixelSize
                    color: FennTheme.orange
                }
            }
        }

        Item {
            objectName: "detailArtwork"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 170
            height: 170

            Rectangle {
                objectName: "detailPlaceholder"
                anchors.fill: parent
                visible: !loader.hasImage
                radius: page.albumFilter.length > 0 ? 22 : 85
                color: FennTheme.card
                antialiasing: true

                Symbol {
                    objectName: "detailPlaceholderSymbol"
                    anchors.centerIn: parent
                    name: "music.note"
                    textSize: FennTheme.largeTitle.pixelSize
                    color: FennTheme.orange
                }
            }
            RoundedImage {
                id: picture
                anchors.fill: parent
                visible: loader.hasImage
                radius: page.albumFilter.length > 0 ? 22 : 85
            }
        }

        Text {
            objectName: "detailTitle"
            width: head.width - 40
            anchors.horizontalCenter: parent.horizontalCenter
            text: TextElision.elided(page.title, font, width, maximumLineCount)
            Accessible.name: page.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font: FennTheme.fennTitle
            color: FennTheme.primary
        }
        Text {
            objectName: "detailSubtitle"
            width: head.width - 40
            anchors.horizontalCenter: parent.horizontalCenter
            text: TextElision.elided(page.subtitle, font, width)
            Accessible.name: page.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font: FennTheme.fennBody
            color: FennTheme.muted
        }
        AbstractButton {
            objectName: "detailPlay"
            FocusRing {
                controlRadius: height / 2
            }
            anchors.horizontalCenter: parent.horizontalCenter
            visible: detail.tracks.count > 0
            leftPadding: 20
            rightPadding: 20
            topPadding: 10
            bottomPadding: 10
            Accessible.name: qsTr("Reproducir")
            onClicked: detail.playAll()

            background: Rectangle {
                radius: height / 2
                color: FennTheme.orange
                antialiasing: true
            }
            contentItem: Row {
                spacing: 6

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "play.fill"
                    color: FennTheme.black
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Reproducir")
                    textFormat: Text.PlainText
                    font: FennTheme.fennHeadline
                    color: FennTheme.black
                }
            }
        }
    }

    FennSpinner {
        objectName: "detailLoading"
        visible: detail.loading
        running: detail.loading
        anchors.horizontalCenter: parent.horizontalCenter
        y: head.height + (page.height - head.height - height) / 2
    }

    TrackRows {
        id: rows
        objectName: "detailTracks"
        visible: !detail.loading
        anchors.top: head.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: page.width
        tracks: detail.tracks
        playlists: App.playlists
        player: App.player
        onPlayRequested: song => rows.actions.play(song)
    }
}
