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

// The line, at most `columns` characters (0: any): a name too long for it shortened in its
// middle with "...", then the parts that matter least left out (the pace's factor, the time, the
// pace, the name), and at last the end cut off.
std::string StatusLine(const StatusFacts& facts, size_t columns = 0);

// A name as the line shows it, in at most `columns` characters (at least 3): the start and the
// end with "..." between them.
std::string ShortenedName(const std::string& name, size_t columns);

// m:ss.s, or h:mm:ss.s from an hour on.
std::string ClockTime(double ms);

}  // namespace player
