/*
 * Sets the video mode for an animation and brings the screen to a chosen record by decoding
 * records in order. A record builds on the picture and palette before it, so Decode must follow
 * the preceding record, or a fresh screen for record 0; Advance, Restart and ShowPosition keep to
 * that order. The animation needs at least one record, since the constructor decodes record 0.
 */
#include "player/frame_stepper.h"

#include <algorithm>

#include "playback/flc_frame_decoder.h"
#include "playback/fli_format.h"
#include "playback/frame_decoder.h"

namespace player {

FrameStepper::FrameStepper(const AnimationInMemory& animation) : animation_(animation) {
  platform::Machine& pc = platform::Pc();
  if (animation.format == AnimationFormat::Fli) {
    pc.SetVideoMode(platform::kModeGraphics320x200);
    picture_ = {pc.FrameBuffer(), playback::kFliWidth, playback::kFliHeight};
  } else if (animation.width == playback::kFliWidth && animation.height == playback::kFliHeight) {
    pc.SetVideoMode(platform::kModeGraphics320x200);
    picture_ = {pc.FrameBuffer(), playback::kFliWidth, playback::kFliHeight};
    pc.SetDacWidth(8);
  } else {
    pc.SetLinearMode(animation.width, animation.height);
    picture_ = {pc.LinearFrameBuffer(), static_cast<size_t>(animation.width),
                static_cast<size_t>(animation.height)};
    pc.SetDacWidth(8);
  }
  // Taken after the mode is set and before record 0 can change the palette, because Restart writes
  // it back.
  start_palette_ = pc.Dac();
  Decode(0);
}

void FrameStepper::Decode(uint32_t position) {
  const FrameRecord& record = animation_.records[position];
  if (animation_.format == AnimationFormat::Fli) {
    playback::DecodeFrame(animation_.Data(record), record.chunk_count);
  } else {
    // The picture handed out anew for each frame: so the hosts count it as written.
    platform::Machine& pc = platform::Pc();
    picture_.pixels =
        pc.VideoMode() == platform::kModeLinearGraphics ? pc.LinearFrameBuffer() : pc.FrameBuffer();
    playback::DecodeFlcFrame(animation_.Data(record), record.chunk_count, picture_);
  }
  position_ = position;
}

bool FrameStepper::Advance() {
  // After the ring frame a looping playback goes on with frame 2 (a file of one frame: its ring
  // frame again).
  if (position_ >= animation_.frames) {
    // Record 1, because the ring frame already shows frame 1 and record 0 would show it a second
    // time.
    Decode(std::min<uint32_t>(1, positions() - 1));
    return true;
  }
  if (position_ + 1 >= positions()) return false;
  Decode(position_ + 1);
  return true;
}

void FrameStepper::Restart() {
  platform::Machine& pc = platform::Pc();
  // Through the machine's own accessors, so that the hosts see the change.
  uint8_t* pixels =
      pc.VideoMode() == platform::kModeLinearGraphics ? pc.LinearFrameBuffer() : pc.FrameBuffer();
  std::fill_n(pixels, picture_.pixel_count(), 0);
  // One write of index 0 is enough: the DAC moves on to the next entry by itself after three
  // components.
  pc.Out(platform::kPortDacWriteIndex, 0);
  for (const auto& entry : start_palette_) {
    for (const uint8_t component : entry) pc.Out(platform::kPortDacData, component);
  }
  Decode(0);
}

void FrameStepper::ShowPosition(uint32_t position) {
  position = std::min(position, positions() - 1);
  if (position == position_) return;
  // From position 9, going to 11 decodes 10 and 11; going to 4 restarts at 0 and decodes 1 to 4.
  const bool forwards = position > position_ && position_ < animation_.frames;
  if (!forwards) Restart();
  while (position_ < position) Decode(position_ + 1);
}

}  // namespace player
