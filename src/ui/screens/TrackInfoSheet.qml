pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// What is known of a song: its cover, title, artist, album and where it plays from. The presenter hands it
// the playing track (the player's empty track when nothing plays). Rows too long for the sheet scroll under
// the header and the cover, with the scroll bar showing: nothing shrinks.
Rectangle {
    id: sheet

    property track track
    // Close the sheet.
    signal dismiss

    objectName: "TrackInfoSheet"
    implicitWidth: 390
    implicitHeight: 560
    color: FennTheme.background

    TrackInfoModel {
        id: info
        track: sheet.track
    }

    // The stack's own height; when it is taller than the inset space it stays centred and takes from the top
    // and bottom insets, so one-line rows all show, and only what still does not fit scrolls.
    readonly property real stackHeight: header.implicitHeight + 18 + 180 + 18 + rows.implicitHeight
    readonly property real verticalInset: Math.max(0, Math.min(24, (height - stackHeight) / 2))

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: sheet.verticalInset
        anchors.bottomMargin: sheet.verticalInset
        spacing: 18

        RowLayout {
            id: header
            Layout.fillWidth: true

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
                width: rowsView.width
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
                                text: row.modelData.value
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
