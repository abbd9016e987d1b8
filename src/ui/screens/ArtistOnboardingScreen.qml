import QtQuick

// Not built yet. `completed` runs once the chosen artists are saved.
Item {
    objectName: "ArtistOnboardingScreen"
    implicitWidth: 390
    implicitHeight: 844

    signal completed
}
