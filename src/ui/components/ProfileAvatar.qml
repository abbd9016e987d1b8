import QtQuick
import ZeduZizuz

// The signed-in user's round avatar, size × size: a preset colour with the person, the picture from the
// profile's address, or the placeholder until there is one.
Item {
    id: avatar

    property real size: 36
    required property AccountStore account
    // What it shows follows the account; a preview may set it directly.
    property avatarPicture picture: derived.picture
    // The symbols take the surrounding text's size.
    property real symbolSize: FennTheme.fennBody.pixelSize

    objectName: "ProfileAvatar"
    width: size
    height: size

    ProfileAvatarController {
        id: derived
        account: avatar.account
    }

    ArtworkLoader {
        id: loader
        service: Views.artwork
        address: avatar.picture.isRemote ? avatar.picture.imageURL : ""
        target: remote
    }

    Rectangle {
        objectName: "avatarPreset"
        anchors.fill: parent
        visible: avatar.picture.isPreset
        radius: width / 2
        color: FennTheme.avatarColors[avatar.picture.presetIndex]
        antialiasing: true

        Symbol {
            anchors.centerIn: parent
            name: "person.fill"
            textSize: avatar.symbolSize
            color: FennTheme.white
        }
    }

    Rectangle {
        objectName: "avatarPlaceholder"
        anchors.fill: parent
        visible: !avatar.picture.isPreset && !(avatar.picture.isRemote && loader.hasImage)
        radius: width / 2
        color: FennTheme.card
        antialiasing: true

        Symbol {
            anchors.centerIn: parent
            name: "person.crop.circle.fill"
            textSize: avatar.symbolSize
            color: FennTheme.orange
        }
    }

    RoundedImage {
        id: remote
        objectName: "avatarImage"
        anchors.fill: parent
        visible: avatar.picture.isRemote && loader.hasImage
        circle: true
    }
}
