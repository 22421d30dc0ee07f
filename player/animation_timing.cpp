#include "player/animation_timing.h"

#include <algorithm>

#include "platform/machine.h"
#include "playback/frame_clock.h"

namespace player {

namespace {

constexpr double kUnitsPerMs = 1.0 / playback::kMsPerUnit;
// The longest frame time an FLC plays: a day (a longer deadline could not be told from one
// before midnight).
constexpr double kUnitsPerDay = static_cast<double>(platform::kTicksPerDay) * 256;

}  // namespace

double PlayedFrameUnits(const AnimationInMemory& animation, std::optional<uint16_t> speed_jiffies) {
  double units = 0;
  if (speed_jiffies) {
    units = static_cast<double>(*speed_jiffies) * playback::kUnitsPerJiffy;
  } else if (animation.format == AnimationFormat::Fli) {
    units = static_cast<double>(animation.speed) * playback::kUnitsPerJiffy;
  } else {
    units = std::min(animation.speed * kUnitsPerMs, kUnitsPerDay);
  }
  return units > 0 ? units : playback::kUnitsPerRefresh;
}

double PlayedFrameMs(const AnimationInMemory& animation) {
  return PlayedFrameUnits(animation) * playback::kMsPerUnit;
}

double NominalFrameMs(const AnimationInMemory& animation) {
  if (animation.format == AnimationFormat::Fli) return animation.speed * playback::kMsPerFileJiffy;
  return animation.speed;
}

}  // namespace player
