import QtQuick
import ZeduZizuz

// Large song cards, one per page, with a dot per song under them; the first card shows each time the
// carousel appears and whenever its songs change.
Column {
    id: carousel

    required property TrackListModel tracks
    required property MusicPlayer player
    readonly property TrackRowActions actions: cardActions

    objectName: "featuredCarousel"
    width: parent ? parent.width : 390
    spacing: 12
    onVisibleChanged: if (visible) selection.appear()
    Component.onCompleted: selection.appear()

    CarouselSelection {
        id: selection
        tracks: carousel.tracks
    }
    TrackRowActions {
        id: cardActions
        tracks: carousel.tracks
        player: carousel.player
    }

    ListView {
        id: pager
        objectName: "featuredCarouselPager"
        width: carousel.width
        height: 233
        visible: carousel.tracks.count > 0
        orientation: ListView.Horizontal
        spacing: 12
        // Cards are laid out once the page width is known: a card built narrower moves the others aside.
        model: pager.width > 40 ? carousel.tracks : null
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 20
        preferredHighlightEnd: width - 20
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: selection.currentIndex
        onCurrentIndexChanged: selection.currentIndex = currentIndex

        delegate: FeaturedCarouselCard {
            id: card
            width: card.ListView.view.width - 40
            height: card.ListView.view.height
            onPlay: (card.ListView.view.parent as FeaturedCarousel).actions.play(card.track)
        }
    }

    ListView {
        objectName: "featuredCarouselDots"
        anchors.horizontalCenter: parent.horizontalCenter
        width: contentWidth
        height: 6
        orientation: ListView.Horizontal
        interactive: false
        spacing: 6
        model: carousel.tracks
        highlightFollowsCurrentItem: false
        currentIndex: selection.currentIndex
        onCurrentIndexChanged: selection.currentIndex = currentIndex

        delegate: Rectangle {
            id: dot
            required property int index
            // Read from the index, not the view's current item (set only after the dot exists, which made the
            // first dot grow on every appearance); with no card chosen yet the first dot is the one.
            readonly property bool selected: dot.index === Math.max(dot.ListView.view.currentIndex, 0)
            objectName: "featuredCarouselDot"
            width: dot.selected ? 18 : 6
            height: 6
            radius: 3
            // The other dots in the full muted tone: at 40% they stood at 2:1 on the background, too faint for
            // something a tap acts on.
            color: dot.selected ? FennTheme.orange : FennTheme.muted
            antialiasing: true

            Behavior on width {
                SpringAnimation {
                    spring: 4
                    damping: 0.825
                }
            }
            TapHandler {
                onTapped: dot.ListView.view.currentIndex = dot.index
            }
        }
    }
}
