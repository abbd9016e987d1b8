import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// Sign in or create an account. The screen keeps only its form; the call, its busy flag and its message are
// the account store's, so a call still finishes when the screen goes away. Only the main button submits:
// Return in a field starts nothing.
Item {
    id: screen

    // A call established a session: a presenter that shows this as a sheet closes it.
    signal dismiss

    objectName: "AuthScreen"
    implicitWidth: 390
    implicitHeight: 560

    AuthController {
        id: form
        objectName: "authForm"
        account: App.account
        onSucceeded: screen.dismiss()
    }

    Rectangle {
        anchors.fill: parent
        color: FennTheme.background
    }

    ColumnLayout {
        objectName: "authColumn"
        anchors.centerIn: parent
        width: parent.width - 2 * 26
        spacing: 18

        FennBrand {
            Layout.alignment: Qt.AlignHCenter
        }

        Text {
            objectName: "authTitle"
            Layout.alignment: Qt.AlignHCenter
            text: form.title
            textFormat: Text.PlainText
            font: FennTheme.fennTitle
            color: FennTheme.primary
        }

        Text {
            objectName: "authSubtitle"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Tu música continúa contigo")
            textFormat: Text.PlainText
            font: FennTheme.font(FennTheme.BrandCallout)
            color: FennTheme.muted
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: emailField.implicitHeight + 2 * 14
            radius: 15
            color: FennTheme.card

            FocusRing {
                control: emailField
                controlRadius: 15
            }

            TextField {
                id: emailField
                objectName: "emailField"
                anchors.fill: parent
                anchors.margins: 14
                padding: 0
                background: null
                font: FennTheme.fennBody
                color: FennTheme.primary
                placeholderText: qsTr("Correo electrónico")
                placeholderTextColor: FennTheme.muted
                inputMethodHints: Qt.ImhNoAutoUppercase
                text: form.email
                onTextEdited: form.email = text
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: passwordRow.implicitHeight + 2 * 14
            radius: 15
            color: FennTheme.card

            FocusRing {
                control: passwordField
                controlRadius: 15
            }

            RowLayout {
                id: passwordRow
                anchors.fill: parent
                anchors.margins: 14

                // One field whose mask the eye switches, so the text stays; whatever it shows, input methods
                // are asked neither to learn nor to predict it.
                TextField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    padding: 0
                    background: null
                    font: FennTheme.fennBody
                    color: FennTheme.primary
                    placeholderText: qsTr("Contraseña")
                    placeholderTextColor: FennTheme.muted
                    echoMode: form.showPassword ? TextInput.Normal : TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: form.password
                    onTextEdited: form.password = text
                }

                AbstractButton {
                    objectName: "eyeButton"
                    FocusRing {
                        controlRadius: Math.min(width, height) / 2
                    }
                    Layout.alignment: Qt.AlignVCenter
                    Accessible.name: form.showPassword ? qsTr("Ocultar contraseña") : qsTr("Mostrar contraseña")
                    onClicked: form.togglePasswordVisibility()

                    contentItem: Symbol {
                        objectName: "eyeSymbol"
                        name: form.eyeSymbol
                        color: FennTheme.primary
                    }
                }
            }
        }

        Text {
            objectName: "authMessage"
            Layout.fillWidth: true
            visible: App.account.hasMessage
            // The store's own text, shown as it is.
            text: App.account.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: FennTheme.caption
            color: FennTheme.red
        }

        AbstractButton {
            id: submitButton
            objectName: "submitButton"
            FocusRing {
                controlRadius: 15
            }
            Layout.fillWidth: true
            text: form.submitText
            enabled: form.canSubmit
            padding: 14
            onClicked: form.submit()

            contentItem: Text {
                text: submitButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: FennTheme.fennHeadline
                // Grey when disabled: a faded orange could not be read in either scheme.
                color: submitButton.enabled ? FennTheme.black : FennTheme.background
            }
            background: Rectangle {
                radius: 15
                color: submitButton.enabled ? FennTheme.orange : FennTheme.muted
            }
        }

        AbstractButton {
            id: modeSwitch
            objectName: "modeSwitch"
            FocusRing {
                controlRadius: 6
            }
            Layout.alignment: Qt.AlignHCenter
            text: form.switchText
            onClicked: form.switchMode()

            contentItem: Text {
                text: modeSwitch.text
                textFormat: Text.PlainText
                font: FennTheme.fennBody
                color: FennTheme.orange
            }
        }
    }
}
