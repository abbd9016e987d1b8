import QtQuick

// The one window. The shell fills it.
Window {
    width: 390
    height: 844
    visible: true
    title: "ZeduZizuz"
    color: "#0A0A0C"
}
