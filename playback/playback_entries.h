// The two ways the programs show an animation. Each checks the processor (first) and the display,
// makes a player for this one call, plays the named file and gives the player's buffer back. Every
// failure on the way is quiet: nothing shown, nothing written. A file that is cut short after its
// header was accepted ends the program with a run-time error.
#pragma once

#include <string>

namespace playback {

// Once, from frame 1 to the ring frame.
void PlayFliOnce(std::string file_name);
// Again and again until a key is waiting; the key stays in the keyboard buffer.
void PlayFliContinuous(std::string file_name);

}  // namespace playback
