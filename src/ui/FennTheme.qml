pragma Singleton
import QtQuick
import ZeduZizuz

// The brand's colours, radius and fonts, and the named colours and text styles the screens use. The
// adaptive colours follow the window's scheme; every other file takes its colours from here.
QtObject {
    readonly property bool dark: App.dark

    readonly property color orange: Qt.rgba(0.961, 0.475, 0.122, 1)
    readonly property color background: dark ? Qt.rgba(0.039, 0.039, 0.047, 1) : Qt.rgba(0.965, 0.972, 0.985, 1)
    readonly property color card: dark ? Qt.rgba(0.09, 0.09, 0.11, 1) : Qt.rgba(1, 1, 1, 1)
    readonly property color muted: dark ? Qt.rgba(0.604, 0.604, 0.635, 1) : Qt.rgba(0.36, 0.39, 0.45, 1)
    readonly property real radius: 20

    // The appearance's primary text colour, and plain black and white.
    readonly property color primary: dark ? white : black
    readonly property color black: Qt.rgba(0, 0, 0, 1)
    readonly property color white: Qt.rgba(1, 1, 1, 1)
    // Behind a sheet or an alert.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.45)
    readonly property real sheetRadius: 12

    // The desktop's named colours, each in its light and dark tone: the avatar palette in its order, and red
    // for the favourite heart.
    readonly property color systemOrange: dark ? Qt.rgba(1, 0.624, 0.039, 1) : Qt.rgba(1, 0.584, 0, 1)
    readonly property color pink: dark ? Qt.rgba(1, 0.216, 0.373, 1) : Qt.rgba(1, 0.176, 0.333, 1)
    readonly property color purple: dark ? Qt.rgba(0.749, 0.353, 0.949, 1) : Qt.rgba(0.686, 0.322, 0.871, 1)
    readonly property color blue: dark ? Qt.rgba(0.039, 0.518, 1, 1) : Qt.rgba(0, 0.478, 1, 1)
    readonly property color teal: dark ? Qt.rgba(0.251, 0.784, 0.878, 1) : Qt.rgba(0.188, 0.690, 0.780, 1)
    readonly property color green: dark ? Qt.rgba(0.188, 0.820, 0.345, 1) : Qt.rgba(0.204, 0.780, 0.349, 1)
    readonly property color red: dark ? Qt.rgba(1, 0.271, 0.227, 1) : Qt.rgba(1, 0.231, 0.188, 1)
    readonly property color indigo: dark ? Qt.rgba(0.369, 0.361, 0.902, 1) : Qt.rgba(0.345, 0.337, 0.839, 1)
    readonly property list<color> avatarColors: [systemOrange, pink, purple, blue, teal, green, red, indigo]
    readonly property color favorite: red

    // The brand typeface, registered at start under this family.
    readonly property string brandFamily: "LinotteMistu-Bold"
    readonly property font fennBody: Qt.font({ family: brandFamily, pixelSize: 16 })
    readonly property font fennCaption: Qt.font({ family: brandFamily, pixelSize: 12 })
    readonly property font fennHeadline: Qt.font({ family: brandFamily, pixelSize: 17, weight: Font.DemiBold })
    readonly property font fennTitle2: Qt.font({ family: brandFamily, pixelSize: 22, weight: Font.Bold })
    readonly property font fennTitle: Qt.font({ family: brandFamily, pixelSize: 28, weight: Font.Bold })
    readonly property font fennLargeTitle: Qt.font({ family: brandFamily, pixelSize: 34, weight: Font.Bold })

    // The system font: the desktop's general font.
    readonly property string systemFamily: SystemFont.family
    readonly property font largeTitle: Qt.font({ family: systemFamily, pixelSize: 26 })
    readonly property font title: Qt.font({ family: systemFamily, pixelSize: 22 })
    readonly property font title2: Qt.font({ family: systemFamily, pixelSize: 17 })
    readonly property font title3: Qt.font({ family: systemFamily, pixelSize: 15 })
    readonly property font headline: Qt.font({ family: systemFamily, pixelSize: 13, weight: Font.Bold })
    readonly property font body: Qt.font({ family: systemFamily, pixelSize: 13 })
    readonly property font callout: Qt.font({ family: systemFamily, pixelSize: 12 })
    readonly property font subheadline: Qt.font({ family: systemFamily, pixelSize: 11 })
    readonly property font footnote: Qt.font({ family: systemFamily, pixelSize: 10 })
    readonly property font caption: Qt.font({ family: systemFamily, pixelSize: 10 })
}
