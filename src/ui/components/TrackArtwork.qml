import QtQuick
import ZeduZizuz

// A song's cover in a size × size square with corners of size × 0.22: the orange placeholder with the note
// until the picture is there, which the application's artwork service loads for the song's address.
Item {
    id: artwork

    property track track
    property bool hasTrack: false
    property real size: 52
    // Round instead of the rounded square.
    property bool circle: false
    // The placeholder is drawn whole at its own size before it is scaled: scaled by the software renderer, a
    // rounded rectangle shows seams where its corners meet its sides.
    property bool flattened: false
    // The picture has arrived (the placeholder is gone).
    readonly property bool hasImage: loader.hasImage

    width: size
    height: size

    ArtworkLoader {
        id: loader
        service: Views.artwork
        address: artwork.hasTrack && artwork.track.hasArtworkURL ? artwork.track.artworkURL : ""
        target: picture
    }

    Rectangle {
        anchors.fill: parent
        visible: !loader.hasImage
        radius: artwork.circle ? artwork.size / 2 : artwork.size * 0.22
        color: Qt.alpha(FennTheme.orange, 0.22)
        antialiasing: true
        layer.enabled: artwork.flattened
        layer.smooth: true

        Symbol {
            anchors.centerIn: parent
            name: "music.note"
            color: FennTheme.orange
        }
    }

    RoundedImage {
        id: picture
        anchors.fill: parent
        visible: loader.hasImage
        radius: artwork.size * 0.22
        circle: artwork.circle
    }
}
