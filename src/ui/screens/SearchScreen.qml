import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The search tab: the header, the search box with its source switch, and under them one of searching,
// no connection, the genre grid, no results or the results. Artists and albums open their pages in the
// screen's own stack.
FennStackView {
    id: stack

    objectName: "SearchScreen"
    initialItem: page

    SearchController {
        id: search
        objectName: "searchController"
        catalog: App.catalogSearch
        settings: App.settings
        library: App.library.tracks
    }

    Component {
        id: detailPage
        CatalogDetailPage {
            id: detail
            onBack: detail.StackView.view.pop()
        }
    }

    ColumnLayout {
            id: page
            objectName: "searchPage"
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
                    font: FennTheme.font(FennTheme.BrandDisplay)
                    color: FennTheme.primary
                }
                Item {
                    Layout.fillWidth: true
                }
                ProfileAvatarButton {
                    objectName: "profileAvatarSlot"
                    size: 38
                    account: App.account
                }
            }

            Rectangle {
                objectName: "searchBox"
                FocusRing {
                    control: searchField
                    controlRadius: 16
                }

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
                        id: searchField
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
                        FocusRing {
                            controlRadius: Math.min(width, height) / 2
                        }
                        visible: search.query.length > 0
                        implicitWidth: 24
                        implicitHeight: 24
                        Accessible.name: qsTr("Borrar")
                        // The button goes away with the text; the next word is typed in the field.
                        onClicked: {
                            search.clear()
                            searchField.forceActiveFocus()
                        }

                        contentItem: Symbol {
                            name: "xmark.circle.fill"
                            color: FennTheme.muted
                        }
                    }
                    AbstractButton {
                        id: sourceSwitch
                        objectName: "searchSource"
                        FocusRing {
                            controlRadius: Math.min(width, height) / 2
                        }
                        implicitWidth: 28
                        implicitHeight: 28
                        Accessible.name: search.online ? qsTr("Buscar en línea") : qsTr("Buscar en tu equipo")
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

                        FennSpinner {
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
                        GenreGrid {
                            x: 20
                            width: parent.width - 40
                            onPicked: query => search.query = query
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
                        ArtistRow {
                            id: artistRow
                            visible: search.online && search.artists.count > 0
                            width: results.width
                            model: search.artists
                            onOpened: (name, artworkURL) => stack.push(detailPage, {
                                title: name,
                                subtitle: qsTr("Artista"),
                                query: name,
                                artworkURL: artworkURL
                            })
                        }

                        SectionTitle {
                            visible: albumRow.visible
                            title: qsTr("Álbumes")
                        }
                        AlbumRow {
                            id: albumRow
                            visible: search.online && search.albums.count > 0
                            width: results.width
                            model: search.albums
                            onOpened: (name, artist) => stack.push(detailPage, {
                                title: name,
                                subtitle: artist,
                                query: name + " " + artist,
                                albumFilter: name,
                                artworkURL: search.albumArtwork(name, artist)
                            })
                        }

                        SectionTitle {
                            title: qsTr("Canciones")
                        }
                        CompactTrackList {
                            id: songs
                            objectName: "searchSongs"
                            width: results.width
                            tracks: search.online ? search.results : search.localResults
                            playlists: App.playlists
                            player: App.player
                            onPlayRequested: song => songs.actions.play(song)
                        }
                    }
                }
            }
        }
    }
