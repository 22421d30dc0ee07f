// Plays an animation (FLI or FLC) once with the system's own player on a headless machine, without
// real-time waits, and hands over every picture the playback shows: one per frame record read,
// from record 1 to the ring frame (a record without data shows the picture before it again), or
// to the last record read whole when the file is cut short.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/machine.h"

namespace fli2png {

struct ShownFrame {
  uint32_t record_number = 0;       // 1 for frame 1
  std::span<const uint8_t> pixels;  // width x height palette indices, row by row
  int width = 0;
  int height = 0;
  const platform::DacPalette* colours = nullptr;  // the 8-bit colours the display shows
};

enum class RenderResult {
  Played,     // through the ring frame, or as far as the player plays such a file
  NotPlayed,  // the player could not open the file, or its header is neither FLI nor FLC
  Refused,    // an FLC whose pictures cannot be shown; error_output says why
  CutShort,   // the file ends inside a frame record: the pictures before it were handed over
  RunError,   // the playback ended the program with a run-time error
  Stopped,    // the frame handler asked to stop
  Failed,     // something else went wrong; error_output says what
};

struct RenderOutcome {
  RenderResult result = RenderResult::Played;
  uint32_t frames_shown = 0;
  uint32_t cut_short_at = 0;  // CutShort: the record that could not be read whole (1 for frame 1)
  int exit_code = 0;         // the run-time error's number for RunError
  std::string error_output;  // what the program wrote to standard error
};

// A playback cut short inside the ring frame (the record after frames 1 to `frames`, which some
// writers leave out) has shown every frame: the file counts as whole, as the player and its
// --info count it.
inline bool LacksOnlyRingFrame(const RenderOutcome& outcome, uint32_t frames) {
  return outcome.result == RenderResult::CutShort && outcome.cut_short_at > frames;
}

// Returns false to stop the playback (for instance when a picture cannot be written).
using FrameHandler = std::function<bool(const ShownFrame&)>;

// `dos_name` is handed to the player as it stands: a DOS name of at most 255 characters.
RenderOutcome RenderFrames(const std::string& dos_name, const FrameHandler& on_frame);

}  // namespace fli2png
