import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// The home tab: the brand bar, fixed, over the feed: the greeting, the carousel of quick picks, a section per
// picked artist, the listening history and three catalog rows. Every card plays its song with the list it
// is shown in as the queue; the feed is loaded again whenever the user or the preferred artists change.
ColumnLayout {
    id: screen

    objectName: "HomeScreen"
    spacing: 0

    HomeFeedController {
        id: feed
        objectName: "homeFeed"
        catalog: App.catalogSearch
        account: App.account
        cloudSync: App.cloudSync
        history: App.history
        memory: Views.homeFeed
    }

    RowLayout {
        objectName: "homeTopBar"
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 14
        Layout.bottomMargin: 8
        spacing: 12

        BrandLogo {
            objectName: "homeLogo"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        FennBrandText {
            objectName: "homeWordmark"
            font: FennTheme.font(FennTheme.BrandBanner)
        }
        Item {
            Layout.fillWidth: true
        }
        ProfileAvatarButton {
            objectName: "profileAvatarSlot"
            size: 40
            account: App.account
        }
    }

    Flickable {
        id: scroller
        objectName: "homeFeedScroll"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        contentWidth: width
        contentHeight: content.height

        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            objectName: "homeFeedContent"
            width: scroller.width

            Column {
                objectName: "homeGreetingHeader"
                width: content.width
                leftPadding: 20
                rightPadding: 20
                topPadding: 16
                bottomPadding: 8
                spacing: 3

                Text {
                    objectName: "homeGreeting"
                    width: content.width - 40
                    text: feed.greeting
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FennTheme.font(FennTheme.BrandHero)
                    color: FennTheme.primary
                }
                Text {
                    objectName: "homeSubtitle"
                    width: content.width - 40
                    text: qsTr("Disfruta tu música favorita")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FennTheme.font(FennTheme.BrandSubheadline)
                    color: FennTheme.muted
                }
            }

            // The carousel shows as soon as quick picks exist, also while a later load runs.
            FeaturedCarouselPlaceholder {
                visible: feed.showsCarouselPlaceholder
            }
            FeaturedCarousel {
                visible: !feed.showsCarouselPlaceholder && feed.carousel.count > 0
                tracks: feed.carousel
                player: App.player
            }

            Repeater {
                model: feed.personalized

                delegate: Column {
                    id: section

                    required property string title
                    required property TrackListModel tracks

                    objectName: "homeArtistSection"
                    width: section.parent ? section.parent.width : 0

                    SectionTitle {
                        title: section.title
                    }
                    AndroidArtRow {
                        tracks: section.tracks
                        player: App.player
                    }
                }
            }

            SectionTitle {
                title: "Continuar escuchando"
            }
            AndroidArtRow {
                objectName: "homeContinueListening"
                tracks: feed.continueListening
                player: App.player
            }

            SectionTitle {
                visible: feed.quickPicks.count > 0
                title: "Recomendado para ti"
            }
            AndroidArtRow {
                objectName: "homeRecommended"
                visible: feed.quickPicks.count > 0
                tracks: feed.quickPicks
                player: App.player
            }

            SectionTitle {
                visible: feed.newReleases.count > 0
                title: "Nuevos lanzamientos"
            }
            AndroidArtRow {
                objectName: "homeNewReleases"
                visible: feed.newReleases.count > 0
                tracks: feed.newReleases
                player: App.player
            }

            SectionTitle {
                visible: feed.popularPlaylists.count > 0
                title: "Playlists populares"
            }
            AndroidArtRow {
                objectName: "homePopularPlaylists"
                visible: feed.popularPlaylists.count > 0
                tracks: feed.popularPlaylists
                player: App.player
            }

            Item {
                width: content.width
                height: 26
            }
        }
    }
}
