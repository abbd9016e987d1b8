import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The avatar as a button that opens the avatar picker.
AbstractButton {
    id: button

    property real size: 36
    property bool showPicker: false

    objectName: "ProfileAvatarButton"
    implicitWidth: size
    implicitHeight: size
    padding: 0
    Accessible.name: qsTr("Foto de perfil")
    onClicked: showPicker = true

    contentItem: ProfileAvatar {
        size: button.size
    }

    FennSheet {
        id: sheet
        objectName: "avatarPickerSheet"
        presented: button.showPicker
        onDismissed: button.showPicker = false
        content: AvatarPickerSheet {}
    }

    Connections {
        target: (sheet.contentItem as Loader)?.item as AvatarPickerSheet

        function onDismiss() {
            button.showPicker = false
        }
    }

    FocusRing {
        controlRadius: width / 2
    }
}
