#pragma once

class Mpris;
class MusicPlayer;

// The desktop's media controls observing the player: what the player announces is published on `mpris`,
// and the commands that arrive there drive the player, each once the bus call has been answered.
namespace MediaControls {

// Both must live on the GUI thread; the controls forget the player when it goes.
void connect(MusicPlayer &player, Mpris &mpris);

} // namespace MediaControls
