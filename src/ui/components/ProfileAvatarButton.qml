import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

// The avatar as a button that opens the avatar picker.
AbstractButton {
    id: button

    required property AccountStore account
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
        account: button.account
    }

    // Made when first presented; its component reads the button.
    // qmllint disable unqualified
    FirstUseLoader {
        wanted: button.showPicker
        sourceComponent: Item {
            FennSheet {
                id: sheet
                objectName: "avatarPickerSheet"
                presented: button.showPicker
                onDismissed: button.showPicker = false
                // The sheet's loader makes it in this file's context, so the button is in reach; a bound
                // component could not be made there.
                content: AvatarPickerSheet {
                    account: button.account
                }
            }

            Connections {
                target: (sheet.contentItem as Loader)?.item as AvatarPickerSheet

                function onDismiss() {
                    button.showPicker = false
                }
            }
        }
    }
    // qmllint enable unqualified

    FocusRing {
        controlRadius: width / 2
    }
}
