import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// Joining, following and leaving a listening session hosted on another device: the session's status, the
// join form, the room's participants and the host's permissions, and the session's notices in an alert.
// The name and the link are stored only when the user edits them.
SettingsPage {
    id: page

    property VedozAzozuverStore together: App.together
    property MusicPlayer player: App.player
    property Settings settings: App.settings

    readonly property int status: together ? together.statusKind : VedozAzozuverStore.Idle
    readonly property bool inSession: status === VedozAzozuverStore.WaitingApproval || status === VedozAzozuverStore.Joined
    readonly property bool connecting: status === VedozAzozuverStore.Connecting
    // A host that never answers must not hold the user: the opening can be given up too.
    readonly property bool canLeave: inSession || connecting
    objectName: "VedozAzozuverPage"
    title: "Vedoz Azozuver"

    VedozAzozuverPageController {
        id: session
        together: page.together
        player: page.player
        settings: page.settings
    }

    SettingsCardGroup {
        objectName: "statusGroup"
        title: "ESTADO"

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Symbol {
                objectName: "statusImage"
                Layout.preferredWidth: 28
                name: session.statusSymbol
                color: [FennTheme.muted, FennTheme.orange, FennTheme.green, FennTheme.red][session.statusTone]
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Label {
                    objectName: "statusTitle"
                    Layout.fillWidth: true
                    text: session.statusTitle
                    textFormat: Text.PlainText
                    font: FennTheme.headline
                    color: FennTheme.primary
                }
                Label {
                    objectName: "statusDetail"
                    Layout.fillWidth: true
                    text: session.statusDetail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: FennTheme.caption
                    color: session.statusTone === VedozAzozuverPageController.Failed ? FennTheme.red : FennTheme.muted
                }
            }
        }

        SettingsDivider {
            visible: page.canLeave
        }
        AbstractButton {
            id: leaveButton
            objectName: "leaveButton"
            FocusRing {
                controlRadius: 8
            }
            visible: page.canLeave
            Layout.fillWidth: true
            Accessible.name: text
            text: "Salir de la sesión"
            onClicked: session.leave()

            contentItem: Label {
                text: leaveButton.text
                textFormat: Text.PlainText
                color: FennTheme.red
            }
        }
    }

    SettingsCardGroup {
        objectName: "joinGroup"
        title: "UNIRSE A UNA SESIÓN"
        visible: !page.inSession

        TextField {
            id: nameField
            objectName: "displayNameField"
            FocusRing {
                controlRadius: 6
            }
            Layout.fillWidth: true
            placeholderText: "Nombre visible"
            placeholderTextColor: FennTheme.muted
            color: FennTheme.primary
            selectByMouse: true
            padding: 7
            // Read once: the field is the user's from here on, and only their edits are stored.
            Component.onCompleted: text = page.settings.togetherDisplayName
            onTextEdited: page.settings.togetherDisplayName = text

            background: Rectangle {
                radius: 6
                color: FennTheme.background
                border.color: FennTheme.separator
                border.width: 1
                antialiasing: true
            }
        }

        TextArea {
            id: linkEditor
            objectName: "linkEditor"
            FocusRing {
                controlRadius: 12
            }
            Layout.fillWidth: true
            Layout.minimumHeight: 78
            padding: 8
            wrapMode: TextEdit.WrapAnywhere
            selectByMouse: true
            color: FennTheme.primary
            font: FennTheme.font(FennTheme.Monospace)
            Component.onCompleted: text = page.settings.togetherLastLink
            // A text area reports no edits of its own; a text that differs from the stored one came from the user.
            onTextChanged: if (text !== page.settings.togetherLastLink) page.settings.togetherLastLink = text

            background: Rectangle {
                radius: 12
                color: Qt.alpha(FennTheme.white, 0.05)
                // White at 5 % vanishes on the light card: there the field shows by its outline.
                border.width: FennTheme.dark ? 0 : 1
                border.color: FennTheme.muted
                antialiasing: true
            }
        }

        Label {
            objectName: "joinHint"
            Layout.fillWidth: true
            text: "Pega enlace creado por ZeduZizuz Android. Ambos equipos deben usar misma red Wi‑Fi."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FennTheme.caption
            color: FennTheme.muted
        }

        SettingsPushButton {
            objectName: "joinButton"
            prominent: true
            text: page.connecting ? "Conectando…" : "Unirse"
            enabled: session.canJoin
            onClicked: session.join()
        }
    }

    SettingsCardGroup {
        objectName: "participantGroup"
        title: "PARTICIPANTES"
        visible: page.together.hasRoom

        Repeater {
            objectName: "participantRows"
            model: page.together.participants

            ColumnLayout {
                id: participant

                required property int index
                required property string name
                required property bool isHost
                required property bool isPending

                Layout.fillWidth: true
                spacing: 12

                // Between two rows, none after the last.
                SettingsDivider {
                    objectName: "participantDivider"
                    visible: participant.index > 0
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Symbol {
                        objectName: "participantImage"
                        name: participant.isHost ? "crown.fill" : "person.fill"
                        color: FennTheme.orange
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "participantName"
                            Layout.fillWidth: true
                            text: TextElision.elided(participant.name, font, width)
                            Accessible.name: participant.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: FennTheme.primary
                        }
                        Label {
                            objectName: "participantRole"
                            text: participant.isPending ? "Pendiente" : participant.isHost ? "Anfitrión" : "Invitado"
                            textFormat: Text.PlainText
                            font: FennTheme.caption
                            color: FennTheme.muted
                        }
                    }
                }

            }
        }
    }

    SettingsCardGroup {
        objectName: "permissionGroup"
        title: "PERMISOS DEL ANFITRIÓN"
        visible: page.together.hasRoom

        PermissionLabel {
            objectName: "permission0"
            allowed: page.together.allowGuestsToControlPlayback
            allowedText: "Puedes controlar reproducción"
            refusedText: "Solo anfitrión controla reproducción"
        }
        SettingsDivider {}
        PermissionLabel {
            objectName: "permission1"
            allowed: page.together.allowGuestsToAddTracks
            allowedText: "Puedes agregar canciones"
            refusedText: "No puedes agregar canciones"
        }
    }

    // A permission of the host's: its symbol and its text.
    component PermissionLabel: RowLayout {
        id: label

        property bool allowed
        property string allowedText
        property string refusedText

        Layout.fillWidth: true
        spacing: 8

        Symbol {
            objectName: "permissionImage"
            name: label.allowed ? "checkmark.circle.fill" : "lock.fill"
        }
        Label {
            objectName: "permissionText"
            Layout.fillWidth: true
            text: label.allowed ? label.allowedText : label.refusedText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: FennTheme.primary
        }
    }

    // The store's passing notices. However the alert goes away, the notice goes with it.
    FennAlert {
        id: noticeAlert
        objectName: "noticeAlert"
        title: "Vedoz Azozuver"
        message: page.together.notice
        buttons: ["Entendido"]
        onClosed: session.dismissNotice()
    }

    Connections {
        target: page.together
        function onNoticeChanged() { page.showNotice() }
    }
    Component.onCompleted: showNotice()
    // Leaving the page dismisses its alert too.
    Component.onDestruction: if (noticeAlert.visible) session.dismissNotice()

    function showNotice() {
        if (together.hasNotice)
            noticeAlert.open()
        else
            noticeAlert.close()
    }
}
