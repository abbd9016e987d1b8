pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// One song's lyrics: a spinner while they are looked up, then the plain text to read and copy, or a notice.
// Built fresh for each presentation; the presenter hands it the playing track (the player's empty track
// when nothing plays) and hands it the new one when the song changes while it is shown.
Rectangle {
    id: sheet

    property track track
    // Close the sheet.
    signal dismiss

    objectName: "LyricsSheet"
    implicitWidth: 390
    implicitHeight: 650
    color: FennTheme.background

    LyricsController {
        id: lyrics
        reader: App.lyricsReader
        track: sheet.track
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 14

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: qsTr("Letras")
                textFormat: Text.PlainText
                font: FennTheme.fennTitle
                color: FennTheme.primary
            }
            Item {
                Layout.fillWidth: true
            }
            SheetCloseButton {
                objectName: "lyricsClose"
                onClicked: sheet.dismiss()
            }
        }

        Item {
            objectName: "lyricsLoading"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: lyrics.state === LyricsController.Loading

            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 8

                FennSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: lyrics.loading
                }
                Text {
                    width: parent.width
                    text: lyrics.loadingText
                    textFormat: Text.PlainText
                    color: FennTheme.muted
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }

        ScrollView {
            id: scroller
            objectName: "lyricsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: lyrics.state === LyricsController.Text
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            // Read-only plain text: lyrics come from a remote service and must never be read as markup.
            TextEdit {
                id: lyricsText
                objectName: "lyricsText"
                width: scroller.availableWidth - 10
                text: lyrics.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                persistentSelection: true
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                font: FennTheme.font(FennTheme.BrandLyric)
                color: FennTheme.primary
                selectionColor: Qt.alpha(FennTheme.orange, 0.4)
                selectedTextColor: FennTheme.primary
                // Setting the text replaces the blocks and their spacing with them.
                onTextChanged: lyrics.applyLineSpacing(lyricsText.textDocument)
                Component.onCompleted: lyrics.applyLineSpacing(lyricsText.textDocument)
            }
        }

        Item {
            objectName: "lyricsNotFound"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: lyrics.state === LyricsController.NotFound

            ContentUnavailable {
                anchors.centerIn: parent
                width: parent.width
                symbol: "text.alignleft"
                title: lyrics.notFoundText
            }
        }
    }
}
