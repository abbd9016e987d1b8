import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

// A library page's header: the back button, the title on one line, and "Eliminar" when the page offers it.
Item {
    id: header

    property string title
    property bool hasTrailing: false
    signal back
    signal trailing

    objectName: "collectionHeader"
    implicitHeight: 20 + row.implicitHeight

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20

        AbstractButton {
            objectName: "collectionBack"
            FocusRing {
                controlRadius: Math.min(width, height) / 2
            }
            implicitWidth: 32
            implicitHeight: 32
            Accessible.name: qsTr("Atrás")
            onClicked: header.back()

            contentItem: Symbol {
                name: "arrow.left"
                textSize: FennTheme.title2.pixelSize
                color: FennTheme.orange
            }
        }
        Text {
            objectName: "collectionTitle"
            Layout.fillWidth: true
            text: TextElision.elided(header.title, font, width)
            Accessible.name: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: FennTheme.fennTitle2
            color: FennTheme.primary
        }
        AbstractButton {
            objectName: "collectionDelete"
            FocusRing {
                controlRadius: Math.min(width, height) / 2
            }
            visible: header.hasTrailing
            Accessible.name: qsTr("Eliminar")
            onClicked: header.trailing()

            contentItem: Text {
                text: qsTr("Eliminar")
                textFormat: Text.PlainText
                font: FennTheme.fennBody
                color: FennTheme.red
            }
        }
    }
}
