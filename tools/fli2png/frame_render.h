// Plays an animation once with the system's own player on a headless machine, without real-time
// waits, and hands over every picture the playback shows: one per frame record read, from record
// 1 to the ring frame (a record without data shows the picture before it again).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/machine.h"

namespace fli2png {

struct ShownFrame {
  uint32_t record_number = 0;       // 1 for frame 1
  std::span<const uint8_t> pixels;  // 64,000 palette indices, row by row
  const platform::DacPalette* dac = nullptr;
};

enum class RenderResult {
  Played,     // through the ring frame, or as far as the player plays such a file
  NotPlayed,  // the player could not open the file, or refused its header
  RunError,   // the playback ended the program with a run-time error (the file is cut short)
  Stopped,    // the frame handler asked to stop
  Failed,     // something else went wrong; error_output says what
};

struct RenderOutcome {
  RenderResult result = RenderResult::Played;
  uint32_t frames_shown = 0;
  int exit_code = 0;         // the run-time error's number for RunError
  std::string error_output;  // what the program wrote to standard error
};

// Returns false to stop the playback (for instance when a picture cannot be written).
using FrameHandler = std::function<bool(const ShownFrame&)>;

// `dos_name` is handed to the player as it stands: a DOS name of at most 255 characters.
RenderOutcome RenderFrames(const std::string& dos_name, const FrameHandler& on_frame);

}  // namespace fli2png
