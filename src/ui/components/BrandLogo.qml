import QtQuick
import ZeduZizuz

// The application icon scaled to fit; without it, the note symbol in black on an orange rounded shape as
// large as the symbol. The caller gives the frame. The icon is read off the GUI thread: reading it there
// loads the image plugins, which the window's first frame need not wait for.
Item {
    id: logo

    // The icon among the resources; tests point it elsewhere to see the fallback.
    property url source: "qrc:/qt/qml/ZeduZizuz/AppIcon.svg"

    Image {
        id: icon
        anchors.fill: parent
        source: logo.source
        sourceSize.width: logo.width * 2
        sourceSize.height: logo.height * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        asynchronous: true
        visible: status === Image.Ready
    }

    Rectangle {
        anchors.centerIn: parent
        // Not while the icon is being read: the note would show for a moment at every start.
        visible: icon.status === Image.Error || icon.status === Image.Null
        width: note.implicitWidth
        height: note.implicitHeight
        radius: 11
        color: FennTheme.orange
        antialiasing: true

        Symbol {
            id: note
            name: "music.note"
            textSize: FennTheme.headline.pixelSize
            font.bold: true
            color: FennTheme.black
        }
    }
}
