// How long each picture shows in a file that has one frame time for all: a GIF's delays become
// whole jiffies (FLI) or milliseconds (FLC), the rounding carried from frame to frame; the frame
// time is the largest that divides them all, unless that takes more than four records a picture,
// when it is the shortest delay; each picture then holds the records that its delay rounds to,
// again carried, so the whole stays within half a frame time of the GIF's length.
#pragma once

#include <cstdint>
#include <vector>

namespace img2fli {

inline constexpr uint32_t kMsPerSecond = 1000;
inline constexpr uint32_t kJiffiesPerSecond = 70;

struct FrameTiming {
  uint32_t speed = 0;              // the frame time, in the file's unit
  std::vector<uint32_t> records;   // frame records for each picture, 1 or more
};

FrameTiming TimingOf(const std::vector<uint32_t>& delays_ms, bool jiffies);

// Jiffies for milliseconds and back, rounded to the nearest.
uint32_t JiffiesOfMs(uint64_t ms);
uint32_t MsOfJiffies(uint64_t jiffies);

}  // namespace img2fli
