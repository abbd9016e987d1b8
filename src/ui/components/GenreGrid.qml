import QtQuick
import ZeduZizuz

// The six genre cards of the empty search, two to a row; a tap hands over the card's ready query.
GridView {
    id: grid

    signal picked(string query)

    objectName: "genreGrid"
    interactive: false
    cellWidth: width / 2
    cellHeight: 82 + 12
    height: 3 * cellHeight
    model: [
        { title: qsTr("Pop"), tint: FennTheme.pink, symbol: "sparkles", query: qsTr("Pop latino") },
        { title: qsTr("Regional"), tint: FennTheme.orange, symbol: "guitars", query: qsTr("Regional mexicano") },
        { title: qsTr("Rock"), tint: FennTheme.purple, symbol: "bolt.fill", query: qsTr("Rock en español") },
        { title: qsTr("Electrónica"), tint: FennTheme.teal, symbol: "waveform", query: qsTr("Música electrónica") },
        { title: qsTr("Romántica"), tint: FennTheme.red, symbol: "heart.fill", query: qsTr("Música romántica") },
        { title: qsTr("Fiesta"), tint: FennTheme.blue, symbol: "party.popper.fill", query: qsTr("Música de fiesta") }
    ]

    delegate: Item {
        id: cell
        required property int index
        required property var modelData
        readonly property GenreGrid view: cell.GridView.view as GenreGrid
        width: cell.view.cellWidth
        height: cell.view.cellHeight

        GenreCard {
            x: cell.index % 2 === 0 ? 0 : 6
            width: cell.width - 6
            height: 82
            title: cell.modelData.title
            tint: cell.modelData.tint
            symbol: cell.modelData.symbol
            onClicked: cell.view.picked(cell.modelData.query)
        }
    }
}
