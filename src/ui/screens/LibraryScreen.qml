import QtQuick

// Not built yet: fills the space the tab column gives it.
Item {
    objectName: "LibraryScreen"
}
