import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The library tab: the user's collections, playlists and the backup page, each opened in the screen's own
// stack. Creating a playlist is the one change made here.
FennStackView {
    id: stack

    // The name typed in the create alert, kept while the tab lives.
    property string createName
    property bool showCreate: false

    // Opens one of the library's pages; playlistID names the playlist for LibraryController.Playlist.
    function open(route: int, playlistID: var) {
        const pages = [favoritesPage, historyPage, downloadsPage, topPage, playlistPage, backupPage];
        stack.push(pages[route], route === LibraryController.Playlist ? { "playlistID": playlistID } : {});
    }

    objectName: "LibraryScreen"
    initialItem: libraryRoot

    LibraryController {
        id: library
        objectName: "libraryController"
        playlists: App.playlists
    }

    // Favourites and the top list are copies taken as the page opens, owned by the page. The lint takes the
    // screen's ids inside its components and delegates for unqualified names (a known false positive).
    Component {
        id: favoritesPage
        TrackCollectionPage {
            id: favorites
            title: qsTr("Favoritos")
            tracks: library.snapshot(App.cloudSync.favorites, favorites) // qmllint disable unqualified
            onBack: favorites.StackView.view.pop()
        }
    }
    Component {
        id: topPage
        TrackCollectionPage {
            id: top
            title: qsTr("Más escuchadas")
            tracks: library.topListSnapshot(App.history.tracks, top) // qmllint disable unqualified
            onBack: top.StackView.view.pop()
        }
    }
    Component {
        id: historyPage
        HistoryPage {
            id: history
            onBack: history.StackView.view.pop()
        }
    }
    Component {
        id: downloadsPage
        DownloadsPage {
            id: downloads
            onBack: downloads.StackView.view.pop()
        }
    }
    Component {
        id: playlistPage
        PlaylistDetailPage {
            id: playlist
            onBack: playlist.StackView.view.pop()
        }
    }
    Component {
        id: backupPage
        BackupRestorePage {
            id: backup
            onBack: backup.StackView.view.pop()
        }
    }

    Item {
        id: libraryRoot
        objectName: "libraryRoot"

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20
                Layout.bottomMargin: 12

                Text {
                    objectName: "libraryTitle"
                    text: qsTr("Playlist")
                    textFormat: Text.PlainText
                    font: FennTheme.font(FennTheme.BrandDisplayHeavy)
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

            Flickable {
                id: scroll
                objectName: "libraryScroll"
                // The floating "+" button and its margin, which Tab scrolls a card clear of.
                readonly property real coveredBelow: addButton.height + addButton.anchors.bottomMargin
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: content.height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                Column {
                    id: content
                    width: scroll.width

                    Text {
                        objectName: "librarySubtitle"
                        width: content.width
                        leftPadding: 20
                        rightPadding: 20
                        topPadding: 4
                        bottomPadding: 14
                        text: qsTr("Tus colecciones de música")
                        textFormat: Text.PlainText
                        font: FennTheme.font(FennTheme.BrandCallout)
                        color: FennTheme.muted
                    }

                    RowLayout {
                        x: 16
                        width: content.width - 32
                        spacing: 12

                        LibraryActionCard {
                            objectName: "newPlaylistCard"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            symbol: "plus"
                            label: qsTr("Nueva playlist")
                            onClicked: stack.showCreate = true
                        }
                        LibraryActionCard {
                            objectName: "importCard"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            symbol: "square.and.arrow.down"
                            label: qsTr("Importar playlist")
                            onClicked: stack.open(LibraryController.Backup, null)
                        }
                    }

                    SectionTitle {
                        title: qsTr("Fijadas")
                    }

                    RowLayout {
                        x: 16
                        width: content.width - 32
                        spacing: 12

                        PinnedLibraryCard {
                            objectName: "favoritesCard"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            title: qsTr("Favoritos")
                            subtitle: library.countText(App.cloudSync.favorites.count)
                            symbol: "heart.fill"
                            startColor: FennTheme.orange
                            endColor: FennTheme.pink
                            onClicked: stack.open(LibraryController.Favorites, null)
                        }
                        // Card on card: white would vanish on the light card, so its marks take the text colour.
                        PinnedLibraryCard {
                            objectName: "historyCard"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            title: qsTr("Escuchadas recientemente")
                            subtitle: library.countText(App.history.tracks.count)
                            symbol: "clock.arrow.circlepath"
                            startColor: FennTheme.card
                            endColor: FennTheme.card
                            foreground: FennTheme.dark ? FennTheme.white : FennTheme.primary
                            onClicked: stack.open(LibraryController.History, null)
                        }
                    }

                    SectionTitle {
                        title: qsTr("Mis playlists")
                    }

                    Repeater {
                        id: playlistRows
                        model: App.playlists.playlists
                        onItemAdded: (index, item) => (item as PlaylistRowCard).openPlaylist.connect(
                                         id => stack.open(LibraryController.Playlist, id))

                        PlaylistRowCard {
                            required property var model
                            width: parent.width
                            name: model.name
                            countText: library.countText(model.trackCount) // qmllint disable unqualified
                            playlistID: model.id
                        }
                    }
                    Text {
                        objectName: "noPlaylists"
                        visible: playlistRows.count === 0
                        width: content.width
                        leftPadding: 20
                        rightPadding: 20
                        topPadding: 12
                        bottomPadding: 12
                        text: qsTr("Aún no tienes playlists")
                        textFormat: Text.PlainText
                        font: FennTheme.fennBody
                        color: FennTheme.muted
                    }

                    SectionTitle {
                        title: qsTr("Playlists inteligentes")
                    }

                    Item {
                        width: content.width
                        height: smartRow.height + 28

                        RowLayout {
                            id: smartRow
                            x: 16
                            width: content.width - 32
                            spacing: 12

                            SmartLibraryCard {
                                objectName: "downloadsCard"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                title: qsTr("Descargas")
                                subtitle: library.countText(App.downloads.tracks.count)
                                symbol: "arrow.down.circle.fill"
                                color: FennTheme.blue
                                onClicked: stack.open(LibraryController.Downloads, null)
                            }
                            SmartLibraryCard {
                                objectName: "topCard"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                title: qsTr("Más escuchadas")
                                subtitle: qsTr("Top 50")
                                symbol: "flame.fill"
                                color: FennTheme.orange
                                onClicked: stack.open(LibraryController.Top, null)
                            }
                        }
                    }
                    // Room for the floating "+" button under the last row, so that it covers no card.
                    Item {
                        width: content.width
                        height: 58
                    }
                }
            }
        }

        AbstractButton {
            id: addButton
            objectName: "addPlaylistButton"
            FocusRing {
                controlRadius: 29
            }
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            width: 58
            height: 58
            Accessible.name: qsTr("Nueva playlist")
            onClicked: stack.showCreate = true

            background: Rectangle {
                radius: 29
                color: FennTheme.orange
                antialiasing: true
            }
            contentItem: Symbol {
                name: "plus"
                textSize: FennTheme.title.pixelSize
                // White on the orange is too faint for a symbol.
                color: FennTheme.black
            }
        }

        // "Crear" hands the name over as typed (the store trims it and ignores a blank one); "Cancelar", like
        // closing the alert otherwise, only forgets it.
        FennAlert {
            id: createAlert
            objectName: "createPlaylistAlert"
            title: qsTr("Nueva playlist")
            buttons: [qsTr("Crear"), qsTr("Cancelar")]
            defaultButton: 0
            visible: stack.showCreate
            onTriggered: index => {
                const name = stack.createName;
                stack.createName = "";
                stack.showCreate = false;
                if (index === 0)
                    library.createPlaylist(name);
            }
            onClosed: if (stack.showCreate) {
                stack.createName = "";
                stack.showCreate = false;
            }
            // Each opening starts in the field, not on the button pressed last time.
            onOpened: nameField.forceActiveFocus()
            fields: TextField {
                id: nameField
                objectName: "createPlaylistName"
                FocusRing {
                    controlRadius: 7
                }
                Layout.fillWidth: true
                placeholderText: qsTr("Nombre")
                placeholderTextColor: FennTheme.muted
                color: FennTheme.primary
                font: FennTheme.body
                leftPadding: 8
                rightPadding: 8
                text: stack.createName
                onTextEdited: stack.createName = text
                // Enter in the field presses "Crear", the alert's default button.
                onAccepted: createAlert.choose(0)

                background: Rectangle {
                    implicitHeight: 30
                    radius: 7
                    color: FennTheme.background
                    border.width: 1
                    border.color: nameField.activeFocus ? FennTheme.orange : FennTheme.background
                    antialiasing: true
                }
            }
        }
    }
}
