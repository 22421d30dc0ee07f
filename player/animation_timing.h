// How long an animation's frames last. pelvano plays a jiffy as the system counts it, 65 timer
// units (13.95 ms, 2.4 % short of the format's 1/70 s), and a frame time of 0 as one refresh of
// the screen (the same 13.95 ms): that is how long a file lasts in pelvano. Other players and the
// tools (fli2gif, img2fli) count the format's own jiffy, 1/70 s: the file's nominal length. A
// frame time in milliseconds (FLC) is the same in both.
#pragma once

#include <cstdint>
#include <optional>

#include "player/animation_in_memory.h"

namespace player {

// The frame time pelvano plays `animation` at, in timer units: `speed_jiffies` (--speed) when
// given, else the file's own; speed 0 is one refresh.
double PlayedFrameUnits(const AnimationInMemory& animation,
                        std::optional<uint16_t> speed_jiffies = std::nullopt);
double PlayedFrameMs(const AnimationInMemory& animation);

// The file's own frame time in milliseconds at the format's 1/70 s jiffy: 0 for speed 0, which
// asks for no wait.
double NominalFrameMs(const AnimationInMemory& animation);

// The deadline of the frame after one due at `deadline`, shown at `now`, in any one unit: each
// frame's time counts from the deadline before it, so that many frames last their time together;
// a frame shown later than `late_after` past its deadline counts from now instead.
constexpr double NextFrameDeadline(double deadline, double now, double frame_time,
                                   double late_after) {
  return now - deadline < late_after ? deadline + frame_time : now + frame_time;
}

}  // namespace player
