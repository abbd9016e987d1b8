import QtQuick

// Not built yet.
Item {
    objectName: "FullPlayerScreen"
    implicitWidth: 390
    implicitHeight: 844
}
