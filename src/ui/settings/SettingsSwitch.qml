import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A labelled switch in a settings card: the text at the leading edge, the switch at the trailing one, and an
// optional muted line under the text. The owner binds `checked` and stores the user's turn from `toggled`.
Switch {
    id: control

    property string detail

    Layout.fillWidth: true
    padding: 0
    spacing: 12
    rightPadding: indicator.width + spacing
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    indicator: Rectangle {
        x: control.width - width
        y: (control.height - height) / 2
        implicitWidth: 44
        implicitHeight: 26
        radius: height / 2
        color: control.checked ? FennTheme.orange : FennTheme.separator
        antialiasing: true

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: FennTheme.white
            antialiasing: true
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 2
        Label {
            objectName: "switchText"
            Layout.fillWidth: true
            text: control.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: FennTheme.primary
        }
        Label {
            objectName: "switchDetail"
            Layout.fillWidth: true
            visible: control.detail !== ""
            text: control.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FennTheme.caption
            color: FennTheme.muted
        }
    }

    FocusRing {
        controlRadius: 6
    }
}
