import QtQuick

// The faint rounded face behind a full player's control. Scaled by the software renderer, a rounded
// rectangle shows seams where its corners meet its sides; `flattened`, it is drawn whole at its own size
// first and scaled as one picture.
Rectangle {
    property bool flattened: false

    antialiasing: true
    layer.enabled: flattened
    layer.smooth: true
}
