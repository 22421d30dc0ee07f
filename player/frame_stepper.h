// Shows any frame of an animation held in memory on the machine, with the system's own frame
// decoders: the next one by decoding its record over the picture before, any other by replaying
// the records from frame 1 without waits, which is exact whatever the chunks and takes
// milliseconds. Positions are records: 0 is frame 1, frames - 1 the last frame, and `frames` the
// ring frame, which shows frame 1 again as a looping playback reaches it.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "playback/chunk_decoders.h"
#include "player/animation_in_memory.h"

namespace player {

class FrameStepper {
 public:
  // Sets the animation's mode (13h, or a linear frame buffer of its size with an 8-bit DAC) and
  // shows frame 1.
  explicit FrameStepper(const AnimationInMemory& animation);

  uint32_t position() const { return position_; }
  // The frame on the screen, 1 to frames (the ring frame shows frame 1).
  uint32_t frame() const { return position_ >= animation_.frames ? 1 : position_ + 1; }
  // The records that can be shown: the frames read whole and the ring frame when there is one.
  uint32_t positions() const { return static_cast<uint32_t>(animation_.records.size()); }

  // The record after this one, as a playback goes on; false at the last record there is.
  bool Advance();
  // Frame 1 afresh: the picture cleared, the palette as the mode left it, frame 1 decoded.
  void Restart();
  // Shows `position` (below positions()): forwards by decoding, backwards by replaying.
  void ShowPosition(uint32_t position);

 private:
  void Decode(uint32_t position);

  const AnimationInMemory& animation_;
  playback::PictureTarget picture_;
  platform::DacPalette start_palette_{};
  uint32_t position_ = 0;
};

}  // namespace player
