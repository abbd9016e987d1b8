import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// A row of square artwork cards, one per song, each playing its song with the row as the queue; a
// one-line message while there are none.
Item {
    id: artRow

    required property TrackListModel tracks
    required property MusicPlayer player
    readonly property TrackRowActions actions: cardActions

    objectName: "androidArtRow"
    width: parent ? parent.width : 390
    implicitHeight: artRow.tracks.count > 0 ? cards.height : 52

    TrackRowActions {
        id: cardActions
        tracks: artRow.tracks
        player: artRow.player
    }

    Row {
        objectName: "androidArtRowEmpty"
        visible: artRow.tracks.count === 0
        x: 20
        height: 52
        spacing: 10

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "clock.arrow.circlepath"
            color: FennTheme.orange
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Tu música aparecerá aquí")
            textFormat: Text.PlainText
            font: FennTheme.caption
            color: FennTheme.muted
        }
    }

    ListView {
        id: cards
        objectName: "androidArtRowCards"
        visible: artRow.tracks.count > 0
        width: artRow.width
        height: 150 + 7 + 20 + 7 + 16
        orientation: ListView.Horizontal
        spacing: 14
        leftMargin: 20
        rightMargin: 20
        boundsBehavior: Flickable.StopAtBounds
        model: artRow.tracks

        delegate: AbstractButton {
            id: card
            required property track track
            objectName: "androidArtCard"
            FocusRing {
                controlRadius: 19
            }
            width: 150
            height: card.ListView.view.height
            Accessible.name: card.track.title
            onClicked: (card.ListView.view.parent as AndroidArtRow).actions.play(card.track)

            contentItem: Column {
                spacing: 7

                TrackArtwork {
                    size: 150
                    track: card.track
                    hasTrack: true

                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        width: 38
                        height: 38
                        radius: 19
                        color: FennTheme.orange
                        antialiasing: true

                        Symbol {
                            anchors.centerIn: parent
                            name: "play.fill"
                            color: FennTheme.white
                        }
                    }
                }
                Text {
                    width: 150
                    text: TextElision.elided(card.track.title, font, width)
                    Accessible.name: card.track.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: FennTheme.font(FennTheme.BrandSubheadlineMedium)
                    color: FennTheme.primary
                }
                Text {
                    width: 150
                    text: TextElision.elided(card.track.artist, font, width)
                    Accessible.name: card.track.artist
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: FennTheme.font(FennTheme.BrandCaption)
                    color: FennTheme.muted
                }
            }
        }
    }
}
