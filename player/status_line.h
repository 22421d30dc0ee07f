// The line that tells a person watching a direct playback where they are: the file's name, the
// frame on the screen, its time and the file's length, the pace and whether it is paused or
// looping. One line of plain ASCII, so that every host can show it as it is.
#pragma once

#include <cstdint>
#include <string>

namespace player {

struct StatusFacts {
  std::string name;
  uint32_t frame = 1;  // 1-based
  uint32_t frames = 1;
  double file_frame_ms = 0;  // the frame time at the file's own speed (or --speed)
  double frame_ms = 0;       // the frame time now, after [ and ]
  bool paused = false;
  bool looping = false;
};

std::string StatusLine(const StatusFacts& facts);

// m:ss.s, or h:mm:ss.s from an hour on.
std::string ClockTime(double ms);

}  // namespace player
