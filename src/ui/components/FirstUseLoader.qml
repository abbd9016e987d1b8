import QtQuick

// Makes its component the first time `wanted` turns true and keeps it from then on: a panel the window may
// never show is not made with the first frame, and once made it still plays its closing transition.
Loader {
    property bool wanted: false

    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true
}
