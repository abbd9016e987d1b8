import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The wordmark: "Fenn" in the primary text colour, "Music" in orange, one text in the surrounding font.
Label {
    color: FennTheme.primary
    textFormat: Text.StyledText
    text: qsTr("Fenn") + "<font color=\"" + FennTheme.orange + "\">" + qsTr("Music") + "</font>"
}
