pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// What is known of a song: its cover, title, artist, album and where it plays from. The presenter hands it
// the playing track (the player's empty track when nothing plays). Rows too long for the sheet scroll under
// the header and the cover, with the scroll bar showing in the margin beside the cards: nothing shrinks,
// not even the insets.
Rectangle {
    id: sheet

    property track track
    // Close the sheet.
    signal dismiss

    objectName: "TrackInfoSheet"
    implicitWidth: 390
    implicitHeight: 560
    color: FennTheme.background

    TrackInfoController {
        id: info
        track: sheet.track
    }

    // The rows' list spans the sheet's width so that its scroll bar stands in the right inset, not on the cards.
    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.bottomMargin: 24
        spacing: 18

        RowLayout {
            id: header
            objectName: "trackInfoHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24

            Text {
                text: qsTr("Información")
                textFormat: Text.PlainText
                font: FennTheme.fennTitle
                color: FennTheme.primary
            }
            Item {
                Layout.fillWidth: true
            }
            SheetCloseButton {
                objectName: "trackInfoClose"
                onClicked: sheet.dismiss()
            }
        }

        TrackArtwork {
            objectName: "trackInfoArtwork"
            Layout.alignment: Qt.AlignHCenter
            size: 180
            track: sheet.track
            hasTrack: info.hasTrack
        }

        Flickable {
            id: rowsView
            objectName: "trackInfoRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "trackInfoScrollBar"
                policy: rowsView.contentHeight > rowsView.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Column {
                id: rows
                x: 24
                width: rowsView.width - 48
                spacing: 12

                Repeater {
                    model: info.rows

                    Rectangle {
                        id: row

                        required property var modelData

                        width: rows.width
                        implicitHeight: rowText.implicitHeight + 28
                        radius: 16
                        color: FennTheme.card
                        antialiasing: true

                        Column {
                            id: rowText
                            x: 14
                            y: 14
                            width: row.width - 28
                            spacing: 3

                            Text {
                                objectName: "trackInfoLabel"
                                width: parent.width
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                font: FennTheme.font(FennTheme.BrandFootnoteBold)
                                color: FennTheme.orange
                            }
                            Text {
                                objectName: "trackInfoValue"
                                width: parent.width
                                text: TextElision.elided(row.modelData.value, font, width, maximumLineCount)
                                Accessible.name: row.modelData.value
                                textFormat: Text.PlainText
                                font: FennTheme.fennHeadline
                                color: FennTheme.primary
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
