import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// One code contributor under a divider, unless it is the first: the avatar in a 42 point circle, the login
// over the count, and the outward arrow. A tap, Space or Enter asks for the profile to be opened.
ColumnLayout {
    id: entry

    // { login, avatarURL, profileURL, countText }
    required property var modelData
    required property int index
    signal opened(url profile)

    Layout.fillWidth: true
    spacing: 12

    SettingsDivider {
        objectName: "contributorDivider"
        visible: entry.index > 0
    }

    // A button, so that the keyboard reaches it too.
    AbstractButton {
        id: row

        objectName: "contributor-" + entry.modelData.login
        Layout.fillWidth: true
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Accessible.role: Accessible.Link
        Accessible.name: entry.modelData.login
        onClicked: entry.opened(entry.modelData.profileURL)

        FocusRing {
            controlRadius: 8
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        // A child rather than the content item: the avatar's ids inside would undo the content's deferral.
        RowLayout {
            id: content
            anchors.fill: parent
            spacing: 12

            Item {
                Layout.preferredWidth: 42
                Layout.preferredHeight: 42

                ArtworkLoader {
                    id: avatar
                    service: Views.artwork
                    address: entry.modelData.avatarURL
                    target: picture
                }
                Rectangle {
                    anchors.fill: parent
                    visible: !avatar.hasImage
                    radius: width / 2
                    color: FennTheme.card
                    antialiasing: true

                    Symbol {
                        anchors.centerIn: parent
                        name: "person.fill"
                        color: FennTheme.orange
                    }
                }
                RoundedImage {
                    id: picture
                    objectName: "contributorAvatar"
                    anchors.fill: parent
                    visible: avatar.hasImage
                    circle: true
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "contributorLogin"
                    Layout.fillWidth: true
                    text: TextElision.elided(entry.modelData.login, font, width)
                    Accessible.name: entry.modelData.login
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: FennTheme.headline
                    color: FennTheme.primary
                }
                Label {
                    objectName: "contributorCount"
                    Layout.fillWidth: true
                    text: entry.modelData.countText
                    textFormat: Text.PlainText
                    font: FennTheme.caption
                    color: FennTheme.muted
                }
            }

            Symbol {
                name: "arrow.up.right"
                color: FennTheme.orange
            }
        }
    }
}
