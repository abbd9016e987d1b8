import QtQuick
import ZeduZizuz

// The mini player's artwork: the round cover inside the wavy ring, whose orange arc shows how much of the
// song has played (a fixed 28 % while it loads).
Item {
    id: ring

    property track track
    property bool hasTrack: false
    property real progress: 0
    property bool loading: false

    width: 44
    height: 44

    // The ring's strokes reach half their width beyond the outline, hence the larger item.
    WavyProgressRing {
        objectName: "progressRing"
        anchors.centerIn: parent
        width: 47
        height: 47
        progress: ring.progress
        loading: ring.loading
        trackColor: FennTheme.primary
        arcColor: FennTheme.orange
    }

    TrackArtwork {
        anchors.centerIn: parent
        size: 36
        circle: true
        track: ring.track
        hasTrack: ring.hasTrack
    }
}
