// What fli2png and fli2gif need from an animation's header before its playback: the kind, the
// speed and the number of frames (the record after them is the ring frame).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fli2png {

struct HeaderFacts {
  bool flc = false;
  uint32_t speed = 0;  // FLI: jiffies; FLC: milliseconds
  uint16_t frame_count = 0;

  // The frames a pass plays: a count of 0 plays as 1.
  uint32_t FramesPlayed() const { return frame_count != 0 ? frame_count : 1; }
  // The frame records a playback reads, the ring frame included.
  uint32_t RecordCount() const { return FramesPlayed() + 1u; }
};

// Nothing when the file is shorter than a header or its header is neither FLI nor FLC.
std::optional<HeaderFacts> ReadHeaderFacts(const std::string& file);

}  // namespace fli2png
