import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// Who is signed in, the avatar and its picker, and signing in (a sheet with the sign-in screen) or out.
Item {
    id: page

    property bool showAuth: false
    property bool showAvatarPicker: false

    objectName: "AccountPage"

    AccountPageController {
        id: shown
        account: App.account
        backendConfigured: App.backendConfigured
    }

    // A session, from the sheet or anywhere else, ends the sign-in.
    Connections {
        target: shown

        function onSessionChanged() {
            page.showAuth = page.showAuth && !shown.signedIn
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FennSettingsHeader {
            Layout.fillWidth: true
            title: qsTr("Cuenta")
            back: true
            stack: page.StackView.view
        }

        ScrollView {
            id: scroll
            objectName: "accountScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 18

                FennCard {
                    objectName: "accountProfileCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20

                    contentItem: RowLayout {
                        spacing: 15

                        AbstractButton {
                            objectName: "accountAvatarButton"
                            FocusRing {
                                controlRadius: Math.min(width, height) / 2
                            }
                            implicitWidth: 64
                            implicitHeight: 64
                            padding: 0
                            Accessible.name: qsTr("Foto de perfil")
                            onClicked: page.showAvatarPicker = true

                            contentItem: ProfileAvatar {
                                size: 64
                                account: App.account
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4

                            Label {
                                objectName: "accountTitle"
                                Layout.fillWidth: true
                                text: TextElision.elided(shown.title, font, width)
                                Accessible.name: shown.title
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                font: FennTheme.font(FennTheme.Title3Bold)
                                color: FennTheme.primary
                            }
                            Label {
                                objectName: "accountSubtitle"
                                Layout.fillWidth: true
                                text: TextElision.elided(shown.subtitle, font, width)
                                Accessible.name: shown.subtitle
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                color: FennTheme.muted
                            }
                        }
                    }
                }

                AbstractButton {
                    objectName: "accountSignIn"
                    FocusRing {
                        controlRadius: 10
                    }
                    Layout.alignment: Qt.AlignHCenter
                    visible: shown.showsSignIn
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 10
                    bottomPadding: 10
                    text: qsTr("Iniciar sesión")
                    onClicked: page.showAuth = true

                    background: Rectangle {
                        radius: 10
                        color: FennTheme.orange
                        antialiasing: true
                    }
                    contentItem: Text {
                        text: qsTr("Iniciar sesión")
                        textFormat: Text.PlainText
                        font: FennTheme.fennHeadline
                        color: FennTheme.black
                        horizontalAlignment: Text.AlignHCenter
                    }
                }

                AbstractButton {
                    objectName: "accountSignOut"
                    FocusRing {
                        controlRadius: 16
                    }
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    visible: shown.signedIn
                    padding: 14
                    text: qsTr("Cerrar sesión")
                    onClicked: shown.signOut()

                    background: Rectangle {
                        radius: 16
                        color: FennTheme.card
                        antialiasing: true
                    }
                    contentItem: Text {
                        text: qsTr("Cerrar sesión")
                        textFormat: Text.PlainText
                        font: FennTheme.fennBody
                        color: FennTheme.red
                        horizontalAlignment: Text.AlignHCenter
                    }
                }

                Item {
                    Layout.preferredHeight: 26
                }
            }
        }
    }

    FennSheet {
        objectName: "accountAuthSheet"
        presented: page.showAuth
        onDismissed: page.showAuth = false
        content: AuthScreen {
            width: 390
            height: 560
        }
    }

    FennSheet {
        id: pickerSheet
        objectName: "accountAvatarPicker"
        presented: page.showAvatarPicker
        onDismissed: page.showAvatarPicker = false
        content: AvatarPickerSheet {
            account: App.account
        }
    }

    Connections {
        target: (pickerSheet.contentItem as Loader)?.item as AvatarPickerSheet

        function onDismiss() {
            page.showAvatarPicker = false
        }
    }
}
