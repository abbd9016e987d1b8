import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The now-playing screen: artwork, title and artist, the seek bar and the controls of the current song, and
// from it the queue, the sleep timer, the lyrics, the equalizer and the song's information. It keeps only
// which of those is open; everything else is the stores', through its view-model.
Item {
    id: screen

    readonly property MusicPlayer player: App.player
    // Scaled by the software renderer, rounded shapes show seams unless each is drawn whole first.
    readonly property bool flattened: stack.scale < 1 && GraphicsInfo.api === GraphicsInfo.Software
    property bool showQueue: false
    property bool showLyrics: false
    property bool showTimer: false
    property bool showEqualizer: false
    property bool showTrackMenu: false
    property bool showTrackInfo: false

    // The presenter closes the sheet.
    signal dismiss

    objectName: "FullPlayerScreen"
    implicitWidth: 390
    implicitHeight: 844

    NowPlayingController {
        id: derived
        objectName: "nowPlayingModel"
        player: screen.player
        downloads: App.downloads
        cloud: App.cloudSync
        favoriteToggle: App.favoriteToggle
    }

    // Always presented as a sheet: it keeps the sheet's rounded corners.
    Rectangle {
        anchors.fill: parent
        radius: FennTheme.sheetRadius
        antialiasing: true
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.alpha(FennTheme.orange, 0.28)
            }
            GradientStop {
                position: 0.5
                color: FennTheme.background
            }
            GradientStop {
                position: 1
                color: FennTheme.background
            }
        }
    }

    // Centred in the sheet. A fixed layout: in a window too short for it, the whole stack is scaled down
    // alike, so that every control stays in view where it was.
    ColumnLayout {
        id: stack
        objectName: "fullPlayerStack"
        anchors.centerIn: parent
        width: parent.width - 2 * 24
        spacing: 20
        scale: Math.min(1, (screen.height - 2 * 16) / implicitHeight)

        // Header: "REPRODUCIENDO" between the close chevron and a button of the same width.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AbstractButton {
                objectName: "closePlayerButton"
                FocusRing {
                    controlRadius: Math.min(width, height) / 2
                }
                Accessible.name: qsTr("Cerrar")
                onClicked: screen.dismiss()
                contentItem: Symbol {
                    name: "chevron.down"
                    font.pixelSize: FennTheme.title3.pixelSize
                    font.bold: true
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "nowPlayingHeader"
                text: qsTr("REPRODUCIENDO")
                font: FennTheme.font(FennTheme.BrandCaptionBold)
                color: FennTheme.muted
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                objectName: "headerMoreButton"
                FocusRing {
                    controlRadius: Math.min(width, height) / 2
                }
                contentItem: Symbol {
                    name: "ellipsis"
                }
            }
        }

        // Artwork over its soft shadow.
        Item {
            objectName: "fullPlayerArtwork"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 300
            implicitHeight: 300

            SoftShadow {
                objectName: "artworkShadow"
                x: -spread
                y: -spread + 14
                width: artwork.width + 2 * spread
                height: artwork.height + 2 * spread
                blurRadius: 24
                cornerRadius: artwork.size * 0.22
                // A translucent placeholder casts a shadow as faint as itself.
                color: Qt.alpha(FennTheme.black, artwork.hasImage ? 0.45 : 0.45 * 0.22)
            }
            TrackArtwork {
                id: artwork
                size: 300
                flattened: screen.flattened
                track: screen.player.track
                hasTrack: screen.player.hasTrack
            }
            // Why a tap on the heart below changed nothing, over the artwork's lower edge.
            FennToast {
                objectName: "favoriteToast"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                maximumWidth: parent.width
                text: derived.favoriteNotice.text
                shown: derived.favoriteNotice.shown
            }
        }

        // Title and artist, then the download, favourite and menu buttons. Room for two more lines under the
        // artist's is kept whatever shows, so that nothing moves when a failure's message takes three.
        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 2 * artistLine.height
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5

                Text {
                    objectName: "fullPlayerTitle"
                    Layout.fillWidth: true
                    text: TextElision.elided(derived.title, font, width)
                    Accessible.name: derived.title
                    textFormat: Text.PlainText
                    font: FennTheme.fennTitle2
                    color: FennTheme.primary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                // Laid out one line high in every state: a failure's message runs on into the room kept below.
                Text {
                    objectName: "fullPlayerArtist"
                    Layout.fillWidth: true
                    Layout.preferredHeight: artistLine.height
                    text: derived.artistIsError ? derived.artist : TextElision.elided(derived.artist, font, width)
                    Accessible.name: derived.artist
                    textFormat: Text.PlainText
                    font: FennTheme.fennBody
                    color: FennTheme.muted
                    // A failure's message is read whole; an artist keeps to one line.
                    elide: derived.artistIsError ? Text.ElideNone : Text.ElideRight
                    wrapMode: derived.artistIsError ? Text.Wrap : Text.NoWrap
                    maximumLineCount: derived.artistIsError ? 3 : 1

                    FontMetrics {
                        id: artistLine
                        font: FennTheme.fennBody
                    }
                }
            }
            PlayerIconButton {
                flattened: screen.flattened
                objectName: "downloadButton"
                symbol: derived.downloadSymbol
                loading: derived.isDownloading
                accessibilityText: derived.downloadAccessibleName
                onClicked: derived.downloadTapped()
            }
            // A song without a catalog identifier cannot be a favourite: its heart is muted and does nothing.
            AbstractButton {
                objectName: "favoriteButton"
                FocusRing {
                    controlRadius: 14
                }
                implicitWidth: 44
                implicitHeight: 44
                enabled: derived.canFavorite
                Accessible.name: qsTr("Favorito")
                onClicked: derived.toggleFavorite()
                contentItem: Symbol {
                    objectName: "favoriteSymbol"
                    name: derived.favoriteSymbol
                    font.pixelSize: 22 // an icon sized to its 44-pixel button
                    color: derived.isFavorite ? FennTheme.red : derived.canFavorite ? FennTheme.primary : FennTheme.muted
                }
                background: PlayerButtonFace {
                    flattened: screen.flattened
                    radius: 14
                    color: Qt.alpha(FennTheme.primary, derived.isFavorite ? 0.18 : 0.12)
                }
            }
            AbstractButton {
                id: menuButton
                objectName: "trackMenuButton"
                FocusRing {
                    controlRadius: 14
                }
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: qsTr("Más")
                onClicked: screen.showTrackMenu = !screen.showTrackMenu
                contentItem: Symbol {
                    name: "ellipsis"
                    font.pixelSize: 22 // an icon sized to its 44-pixel button
                }
                background: PlayerButtonFace {
                    flattened: screen.flattened
                    radius: 14
                    color: Qt.alpha(FennTheme.primary, 0.12)
                }
            }
        }

        // The seek bar seeks only when the user moves it: the position reports move it too.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Slider {
                id: seekBar
                objectName: "seekBar"
                FocusRing {
                    controlRadius: 6
                }
                Layout.fillWidth: true
                padding: 0
                from: 0
                to: derived.sliderMaximum
                value: derived.position
                onMoved: derived.seekByUser(value)

                background: Item {
                    implicitWidth: 200
                    implicitHeight: 22
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 4
                        radius: 2
                        color: Qt.alpha(FennTheme.primary, 0.15)
                        Rectangle {
                            width: seekBar.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: FennTheme.orange
                        }
                    }
                }
                handle: Rectangle {
                    x: seekBar.visualPosition * (seekBar.availableWidth - width)
                    y: (seekBar.availableHeight - height) / 2
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 8
                    color: FennTheme.white
                    border.color: Qt.alpha(FennTheme.black, 0.2)
                    antialiasing: true
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0

                FixedDigitText {
                    objectName: "elapsedTime"
                    text: derived.elapsedText
                }
                Item {
                    Layout.fillWidth: true
                }
                FixedDigitText {
                    objectName: "totalTime"
                    text: derived.durationText
                }
            }
        }

        // Transport row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            PlayerTransportButton {
                flattened: screen.flattened
                objectName: "shuffleButton"
                symbol: "shuffle"
                small: true
                active: screen.player.shuffleEnabled
                Accessible.name: qsTr("Aleatorio")
                onClicked: derived.toggleShuffle()
            }
            PlayerTransportButton {
                flattened: screen.flattened
                objectName: "previousButton"
                symbol: "backward.fill"
                Accessible.name: qsTr("Canción anterior")
                onClicked: derived.previous()
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                objectName: "playPauseButton"
                FocusRing {
                    controlRadius: Math.min(width, height) / 2
                }
                implicitWidth: 88
                implicitHeight: 88
                Accessible.name: screen.player.isPlaying ? qsTr("Pausar") : qsTr("Reproducir")
                onClicked: derived.togglePlayback()

                contentItem: Item {
                    WavyCircle {
                        anchors.fill: parent
                        points: 18
                        depth: 0.1
                        color: FennTheme.orange
                    }
                    // Inset 5 on every side; the item reaches half the stroke beyond the outline.
                    WavyArc {
                        objectName: "playProgressRing"
                        anchors.centerIn: parent
                        width: parent.width - 10 + lineWidth
                        height: width
                        points: 18
                        depth: 0.1
                        fraction: derived.progress
                        lineWidth: 4
                        color: Qt.alpha(FennTheme.white, 0.45)
                    }
                    FennSpinner {
                        objectName: "playLoading"
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        padding: 0
                        visible: screen.player.loading
                        running: screen.player.loading
                        color: FennTheme.black
                    }
                    Symbol {
                        objectName: "playSymbol"
                        anchors.centerIn: parent
                        visible: !screen.player.loading
                        name: screen.player.isPlaying ? "pause.fill" : "play.fill"
                        font.pixelSize: 34 // an icon sized to the play disc
                        color: FennTheme.black
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            PlayerTransportButton {
                flattened: screen.flattened
                objectName: "nextButton"
                symbol: "forward.fill"
                Accessible.name: qsTr("Siguiente canción")
                onClicked: derived.next()
            }
            PlayerTransportButton {
                flattened: screen.flattened
                objectName: "repeatButton"
                symbol: derived.repeatSymbol
                small: true
                active: derived.repeatActive
                Accessible.name: qsTr("Repetir")
                onClicked: derived.cycleRepeat()
            }
        }

        // Bottom row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PlayerBottomPill {
                flattened: screen.flattened
                objectName: "queueButton"
                title: qsTr("Cola")
                symbol: "list.bullet"
                onClicked: screen.showQueue = true
            }
            PlayerBottomCircle {
                flattened: screen.flattened
                objectName: "sleepTimerButton"
                symbol: "moon.fill"
                Accessible.name: qsTr("Temporizador")
                onClicked: screen.showTimer = true
            }
            PlayerBottomPill {
                flattened: screen.flattened
                objectName: "lyricsButton"
                title: qsTr("Letras")
                symbol: "text.alignleft"
                onClicked: screen.showLyrics = true
            }
        }
    }

    FennPopover {
        objectName: "trackMenu"
        anchorItem: menuButton
        arrowEdge: Qt.TopEdge
        width: 210
        visible: screen.showTrackMenu
        onClosed: screen.showTrackMenu = false

        contentItem: ColumnLayout {
            spacing: 4

            AbstractButton {
                objectName: "equalizerEntry"
                FocusRing {
                    offset: -1
                    controlRadius: 8
                }
                Layout.fillWidth: true
                Layout.margins: 8
                Layout.bottomMargin: 0
                padding: 10
                Accessible.name: qsTr("Ecualizador")
                onClicked: {
                    screen.showTrackMenu = false
                    screen.showEqualizer = true
                }
                contentItem: RowLayout {
                    spacing: 8
                    Symbol {
                        name: "slider.horizontal.3"
                        font.pixelSize: FennTheme.fennBody.pixelSize
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Ecualizador")
                        font: FennTheme.fennBody
                        color: FennTheme.primary
                    }
                }
            }
            AbstractButton {
                objectName: "trackInfoEntry"
                FocusRing {
                    offset: -1
                    controlRadius: 8
                }
                Layout.margins: 8
                Layout.topMargin: 0
                padding: 10
                Accessible.name: qsTr("Información")
                onClicked: {
                    screen.showTrackMenu = false
                    screen.showTrackInfo = true
                }
                contentItem: Row {
                    spacing: 8
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "info.circle"
                        font.pixelSize: FennTheme.fennBody.pixelSize
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Información")
                        font: FennTheme.fennBody
                        color: FennTheme.primary
                    }
                }
            }
        }
    }

    // Sheets over the player, each built anew when shown; Escape closes the topmost first.
    FennSheet {
        id: queueSheet
        objectName: "queueSheet"
        presented: screen.showQueue
        onDismissed: screen.showQueue = false
        content: QueueSheet {
            tracks: App.player.queue
        }
    }
    Connections {
        target: (queueSheet.contentItem as Loader).item as QueueSheet

        function onPlayRequested(track: track) {
            derived.playQueueEntry(track)
        }
    }

    FennSheet {
        id: lyricsSheet
        objectName: "lyricsSheet"
        presented: screen.showLyrics
        onDismissed: screen.showLyrics = false
        content: LyricsSheet {
            track: App.player.track
        }
    }
    Connections {
        target: (lyricsSheet.contentItem as Loader).item as LyricsSheet

        function onDismiss() {
            screen.showLyrics = false
        }
    }

    FennSheet {
        id: equalizerSheet
        objectName: "equalizerSheet"
        presented: screen.showEqualizer
        onDismissed: screen.showEqualizer = false
        content: EqualizerScreen {}
    }
    Connections {
        target: (equalizerSheet.contentItem as Loader).item as EqualizerScreen

        function onDismiss() {
            screen.showEqualizer = false
        }
    }

    FennSheet {
        id: trackInfoSheet
        objectName: "trackInfoSheet"
        presented: screen.showTrackInfo
        onDismissed: screen.showTrackInfo = false
        content: TrackInfoSheet {
            track: App.player.track
        }
    }
    Connections {
        target: (trackInfoSheet.contentItem as Loader).item as TrackInfoSheet

        function onDismiss() {
            screen.showTrackInfo = false
        }
    }

    // Every choice closes it; whether a timer is pending is not shown.
    FennAlert {
        objectName: "sleepTimerAlert"
        title: qsTr("Detener reproducción")
        buttons: derived.sleepAlertButtons
        defaultButton: -1
        destructiveButton: derived.cancelTimerButton
        visible: screen.showTimer
        onClosed: screen.showTimer = false
        onTriggered: index => derived.chooseSleepAlertButton(index)
    }
}
