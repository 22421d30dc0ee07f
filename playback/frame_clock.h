// The frame clock: time values in timer units of 1/256 BIOS tick (256 input clocks of the PC
// timer), the BIOS tick count giving the whole ticks and the high byte of timer channel 0's count
// the fraction of the current one.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace playback {

// One jiffy (1/70 s) counts as 65 timer units.
inline constexpr int kUnitsPerJiffy = 65;
// Input clocks of the PC timer in one timer unit.
inline constexpr uint64_t kClocksPerUnit = 256;
// One refresh of the screen (platform::kRefreshClocks): a jiffy.
inline constexpr int32_t kUnitsPerRefresh = kUnitsPerJiffy;
static_assert(kUnitsPerRefresh * kClocksPerUnit == platform::kRefreshClocks);
// The format's own jiffy, 1/70 s, in milliseconds: what other players and the tools count.
inline constexpr double kMsPerFileJiffy = 1000.0 / 70;
// One timer unit in milliseconds.
inline constexpr double kMsPerUnit = 1000.0 * kClocksPerUnit / platform::kTimerInputHz;

// A frame's time on the timeline of a player that is not the system's FLI playback (the FLC
// player, direct play): a frame time of 0 (or one that waits not at all) is one refresh, so that
// each frame is seen once; any other is its own, however short.
inline constexpr int32_t TimelineUnits(int32_t units) {
  return units > 0 ? units : kUnitsPerRefresh;
}

// Frame time in timer units for `jiffies`: the product's low 16 bits, read as signed.
int16_t JiffiesToUnits(uint16_t jiffies);

// Frame times given in milliseconds (FLC) as whole timer units, frame after frame. One unit is
// 256 / 1,193,182 s, about 0.2146 ms, so a frame time falls between units; the part of a unit
// left over is carried to the next frame, and n frames together last n x ms to within one unit.
class MillisecondFrameTimes {
 public:
  explicit MillisecondFrameTimes(uint32_t ms) : ms_(ms) {}
  int32_t NextUnits();

 private:
  static constexpr uint64_t kClocksPerSecond = 1193182;
  uint64_t ms_;
  uint64_t carried_ = 0;  // in 1/1000 input clocks
};

// Channel 0 in mode 2 (rate generator), reload 65,536: the tick rate stays as it was, and the
// count falls steadily through each tick period. Never undone.
void ProgramTimer();

// (tick count mod 2^24) x 256 + the fraction of the current tick, 0 to 255.
int32_t TimerNow();

// Polls TimerNow until it returns a value greater than `deadline`. `taken_at` is the value the
// deadline was counted from. A drop of one tick or more between two polls can only be the tick
// count starting again at midnight; the wait then ends, since the deadline was counted on the day
// before.
void WaitPastDeadline(int32_t deadline, int32_t taken_at);

}  // namespace playback
