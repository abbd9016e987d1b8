import QtQuick
import ZeduZizuz

// Large song cards, one per page, with a dot per song under them; the first card shows each time the
// carousel appears and whenever its songs change.
Column {
    id: carousel

    required property TrackListModel tracks

    objectName: "featuredCarousel"
    width: parent ? parent.width : 390
    spacing: 12
    onVisibleChanged: if (visible) selection.appear()
    Component.onCompleted: selection.appear()

    CarouselSelection {
        id: selection
        tracks: carousel.tracks
    }

    ListView {
        id: pager
        objectName: "featuredCarouselPager"
        width: carousel.width
        height: 233
        visible: carousel.tracks.count > 0
        orientation: ListView.Horizontal
        spacing: 12
        model: carousel.tracks
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 20
        preferredHighlightEnd: width - 20
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: selection.currentIndex
        onCurrentIndexChanged: selection.currentIndex = currentIndex

        delegate: FeaturedCarouselCard {
            required property int index
            width: pager.width - 40
            height: pager.height
            onPlay: App.player.playFrom(track, carousel.tracks)
        }
    }

    Row {
        objectName: "featuredCarouselDots"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Repeater {
            model: carousel.tracks

            Rectangle {
                id: dot
                required property int index
                readonly property bool selected: dot.index === selection.currentIndex
                objectName: "featuredCarouselDot"
                width: dot.selected ? 18 : 6
                height: 6
                radius: 3
                color: dot.selected ? FennTheme.orange : Qt.alpha(FennTheme.muted, 0.4)
                antialiasing: true

                Behavior on width {
                    SpringAnimation {
                        spring: 4
                        damping: 0.825
                    }
                }
                TapHandler {
                    onTapped: selection.currentIndex = dot.index
                }
            }
        }
    }
}
