import QtQuick

// Not built yet.
Item {
    objectName: "AuthScreen"
    implicitWidth: 390
    implicitHeight: 844
}
