import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The search tab: the header, the search box with its source switch, and under them one of searching,
// no connection, the genre grid, no results or the results. Artists and albums open their pages in the
// screen's own stack.
StackView {
    id: stack

    objectName: "SearchScreen"
    initialItem: searchPage

    SearchController {
        id: search
        objectName: "searchController"
        app: App
    }

    Component {
        id: detailPage
        CatalogDetailPage {
            onBack: stack.pop()
        }
    }

    Component {
        id: searchPage

        ColumnLayout {
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20

                Text {
                    objectName: "searchTitle"
                    text: qsTr("Buscar")
                    textFormat: Text.PlainText
                    font.family: FennTheme.fennTitle.family
                    font.pixelSize: 30
                    font.weight: Font.Black
                    color: FennTheme.primary
                }
                Item {
                    Layout.fillWidth: true
                }
                Item {
                    objectName: "profileAvatarSlot"
                    Layout.preferredWidth: 38
                    Layout.preferredHeight: 38
                }
            }

            Rectangle {
                objectName: "searchBox"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: box.implicitHeight + 26
                radius: 16
                color: FennTheme.card
                antialiasing: true

                RowLayout {
                    id: box
                    anchors.fill: parent
                    anchors.margins: 13

                    Symbol {
                        name: "magnifyingglass"
                        color: FennTheme.muted
                    }
                    TextField {
                        objectName: "searchField"
                        Layout.fillWidth: true
                        padding: 0
                        background: null
                        font: FennTheme.fennBody
                        color: FennTheme.primary
                        placeholderText: qsTr("Canciones, artistas o álbumes")
                        placeholderTextColor: FennTheme.muted
                        text: search.query
                        onTextEdited: search.query = text
                    }
                    AbstractButton {
                        objectName: "searchClear"
                        visible: search.query.length > 0
                        implicitWidth: 24
                        implicitHeight: 24
                        Accessible.name: qsTr("Borrar")
                        onClicked: search.clear()

                        contentItem: Symbol {
                            name: "xmark.circle.fill"
                            color: FennTheme.muted
                        }
                    }
                    AbstractButton {
                        id: sourceSwitch
                        objectName: "searchSource"
                        implicitWidth: 28
                        implicitHeight: 28
                        Accessible.name: search.online ? qsTr("Buscar en línea") : qsTr("Buscar en tu Mac")
                        ToolTip.visible: hovered
                        ToolTip.text: Accessible.name
                        onClicked: search.toggleSource()

                        contentItem: Symbol {
                            name: search.online ? "globe.americas.fill" : "internaldrive.fill"
                            color: FennTheme.orange
                        }
                    }
                }
            }

            StackLayout {
                objectName: "searchContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: search.contentState

                Item {
                    objectName: "searchSearching"

                    Column {
                        anchors.centerIn: parent
                        spacing: 8

                        BusyIndicator {
                            anchors.horizontalCenter: parent.horizontalCenter
                            running: search.loading
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("Buscando…")
                            textFormat: Text.PlainText
                            font: FennTheme.fennBody
                            color: FennTheme.muted
                        }
                    }
                }

                Item {
                    objectName: "searchFailure"

                    ContentUnavailable {
                        anchors.centerIn: parent
                        width: parent.width - 40
                        symbol: "wifi.slash"
                        title: qsTr("Sin acceso a internet")
                        description: search.error
                    }
                }

                Flickable {
                    objectName: "searchExplore"
                    contentHeight: explore.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Column {
                        id: explore
                        width: parent.width
                        spacing: 14

                        SectionTitle {
                            title: qsTr("Explorar géneros")
                        }
                        Grid {
                            id: genres
                            x: 20
                            width: parent.width - 40
                            columns: 2
                            spacing: 12

                            Repeater {
                                model: [
                                    { title: qsTr("Pop"), tint: FennTheme.pink, symbol: "sparkles", query: qsTr("Pop latino") },
                                    { title: qsTr("Regional"), tint: FennTheme.orange, symbol: "guitars", query: qsTr("Regional mexicano") },
                                    { title: qsTr("Rock"), tint: FennTheme.purple, symbol: "bolt.fill", query: qsTr("Rock en español") },
                                    { title: qsTr("Electrónica"), tint: FennTheme.teal, symbol: "waveform", query: qsTr("Música electrónica") },
                                    { title: qsTr("Romántica"), tint: FennTheme.red, symbol: "heart.fill", query: qsTr("Música romántica") },
                                    { title: qsTr("Fiesta"), tint: FennTheme.blue, symbol: "party.popper.fill", query: qsTr("Música de fiesta") }
                                ]

                                GenreCard {
                                    required property var modelData
                                    width: (genres.width - 12) / 2
                                    title: modelData.title
                                    tint: modelData.tint
                                    symbol: modelData.symbol
                                    onClicked: search.query = modelData.query
                                }
                            }
                        }
                    }
                }

                Item {
                    objectName: "searchNoResults"

                    ContentUnavailable {
                        anchors.centerIn: parent
                        width: parent.width - 40
                        symbol: "music.note"
                        title: qsTr("Sin resultados")
                        description: qsTr("Prueba otra búsqueda.")
                    }
                }

                Flickable {
                    objectName: "searchResults"
                    contentHeight: results.height + 20
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Column {
                        id: results
                        width: parent.width
                        spacing: 14

                        SectionTitle {
                            visible: artistRow.visible
                            title: qsTr("Artistas")
                        }
                        ListView {
                            id: artistRow
                            objectName: "searchArtists"
                            visible: search.online && search.artists.count > 0
                            width: results.width
                            height: 104 + 7 + 32
                            orientation: ListView.Horizontal
                            spacing: 14
                            leftMargin: 20
                            rightMargin: 20
                            boundsBehavior: Flickable.StopAtBounds
                            model: search.artists

                            delegate: AbstractButton {
                                id: artist
                                required property string name
                                required property url artworkURL
                                objectName: "searchArtist"
                                width: 104
                                height: artistRow.height
                                Accessible.name: artist.name
                                onClicked: stack.push(detailPage, {
                                    title: artist.name,
                                    subtitle: qsTr("Artista"),
                                    query: artist.name,
                                    artworkURL: artist.artworkURL
                                })

                                ArtworkLoader {
                                    id: artistLoader
                                    app: App
                                    address: artist.artworkURL
                                    target: artistPicture
                                }

                                contentItem: Column {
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
                                                font.pixelSize: 30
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
                                    Text {
                                        width: 104
                                        text: artist.name
                                        textFormat: Text.PlainText
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        maximumLineCount: 2
                                        font.family: FennTheme.fennTitle.family
                                        font.pixelSize: 12
                                        font.bold: true
                                        color: FennTheme.primary
                                    }
                                }
                            }
                        }

                        SectionTitle {
                            visible: albumRow.visible
                            title: qsTr("Álbumes")
                        }
                        ListView {
                            id: albumRow
                            objectName: "searchAlbums"
                            visible: search.online && search.albums.count > 0
                            width: results.width
                            height: 120 + 6 + 16 + 6 + 15
                            orientation: ListView.Horizontal
                            spacing: 14
                            leftMargin: 20
                            rightMargin: 20
                            boundsBehavior: Flickable.StopAtBounds
                            model: search.albums

                            delegate: AbstractButton {
                                id: album
                                required property string name
                                required property string artist
                                required property track track
                                objectName: "searchAlbum"
                                width: 120
                                height: albumRow.height
                                Accessible.name: album.name
                                onClicked: stack.push(detailPage, {
                                    title: album.name,
                                    subtitle: album.artist,
                                    query: album.name + " " + album.artist,
                                    albumFilter: album.name,
                                    artworkURL: search.albumArtwork(album.name, album.artist)
                                })

                                contentItem: Column {
                                    spacing: 6

                                    TrackArtwork {
                                        size: 120
                                        track: album.track
                                        hasTrack: true
                                    }
                                    Text {
                                        width: 120
                                        text: album.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.family: FennTheme.fennTitle.family
                                        font.pixelSize: 12
                                        font.bold: true
                                        color: FennTheme.primary
                                    }
                                    Text {
                                        width: 120
                                        text: album.artist
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.family: FennTheme.fennTitle.family
                                        font.pixelSize: 11
                                        color: FennTheme.muted
                                    }
                                }
                            }
                        }

                        SectionTitle {
                            title: qsTr("Canciones")
                        }
                        CompactTrackList {
                            objectName: "searchSongs"
                            width: results.width
                            tracks: search.online ? search.results : search.localResults
                            onPlayRequested: song => App.player.playFrom(song, search.online ? search.results : search.localResults)
                        }
                    }
                }
            }
        }
    }
}
