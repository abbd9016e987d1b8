import QtQuick

// The faint rounded face behind a full player's control. Drawn in software at the full player's scale, a
// rounded rectangle shows seams where its corners meet its sides; drawn whole at its own size first, it is
// scaled as one picture.
Rectangle {
    antialiasing: true
    layer.enabled: GraphicsInfo.api === GraphicsInfo.Software
    layer.smooth: true
}
