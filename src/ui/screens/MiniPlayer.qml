import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The compact now-playing bar: artwork in its progress ring, title and artist, and the controls. `open`
// shows the full player, `openArtist` the search tab.
Item {
    id: mini

    // What the bar shows follows the player; a preview may set these directly.
    property MusicPlayer player: App.player
    property track track: player.track
    property bool hasTrack: player.hasTrack
    property real progress: derived.progress
    property bool loading: player.loading
    property bool playing: player.isPlaying
    property bool favorite: derived.isFavorite
    property string playbackError: player.playbackError

    signal open
    signal openArtist

    objectName: "MiniPlayer"
    implicitWidth: 390
    implicitHeight: 68

    NowPlayingController {
        id: derived
        objectName: "miniPlayerModel"
        player: mini.player
        downloads: App.downloads
        cloud: App.cloudSync
        favoriteToggle: App.favoriteToggle
    }

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 4
        color: FennTheme.card
        radius: 32
        antialiasing: true

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 0

            readonly property real controlsWidth: 40 + 40 + 34 + 48 + 34

            AbstractButton {
                objectName: "openPlayerButton"
                FocusRing {
                    controlRadius: 10
                }
                Layout.preferredWidth: Math.min(implicitWidth, row.width - row.controlsWidth - 4)
                Layout.fillHeight: true
                onClicked: mini.open()
                Accessible.name: mini.hasTrack ? mini.track.title : ""

                contentItem: RowLayout {
                    spacing: 12

                    MiniArtworkProgress {
                        track: mini.track
                        hasTrack: mini.hasTrack
                        progress: mini.progress
                        loading: mini.loading
                    }
                    MiniTrackTexts {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        title: mini.hasTrack ? mini.track.title : ""
                        artist: derived.artistLine(mini.hasTrack ? mini.track.artist : "", mini.playbackError)
                        failed: mini.playbackError !== ""
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 4
            }

            MiniControl {
                objectName: "artistButton"
                symbol: "person"
                symbolSize: 20
                symbolColor: FennTheme.muted
                onClicked: mini.openArtist()
            }
            // A local file cannot be a favourite: its heart stays empty and does nothing.
            MiniControl {
                objectName: "favoriteButton"
                symbol: mini.favorite ? "heart.fill" : "heart"
                symbolSize: 20
                symbolColor: mini.favorite ? FennTheme.red : FennTheme.muted
                enabled: mini.hasTrack && mini.track.hasCloudID
                onClicked: derived.toggleFavorite()
            }
            MiniControl {
                objectName: "previousButton"
                Layout.preferredWidth: 34
                symbol: "backward.fill"
                symbolSize: 16
                Accessible.name: qsTr("Canción anterior")
                onClicked: derived.previous()
            }
            AbstractButton {
                objectName: "playPauseButton"
                FocusRing {
                    controlRadius: Math.min(width, height) / 2
                }
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                onClicked: derived.togglePlayback()

                contentItem: Item {
                    WavyCircle {
                        anchors.fill: parent
                        points: 12
                        depth: 0.12
                        color: FennTheme.orange
                    }
                    FennSpinner {
                        objectName: "playLoading"
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        padding: 0
                        visible: mini.loading
                        running: mini.loading
                        color: FennTheme.black
                    }
                    Symbol {
                        objectName: "playSymbol"
                        anchors.centerIn: parent
                        visible: !mini.loading
                        name: mini.playing ? "pause.fill" : "play.fill"
                        // The headline's symbol, enlarged by the part of its square the triangle and the bars
                        // leave empty, so that they stand as tall as the arrows beside them are wide.
                        textSize: FennTheme.headline.pixelSize
                        font.pixelSize: Math.round(textSize * 8 / 5)
                        color: FennTheme.black
                    }
                }
            }
            MiniControl {
                objectName: "nextButton"
                Layout.preferredWidth: 34
                symbol: "forward.fill"
                symbolSize: 16
                Accessible.name: qsTr("Siguiente canción")
                onClicked: derived.next()
            }
        }
    }

    // Why a tap on the heart changed nothing, just above the bar, over the screen behind.
    FennToast {
        objectName: "favoriteToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: 4
        text: derived.favoriteNotice.text
        shown: derived.favoriteNotice.shown
    }
}
