// The VGA shows mode 13h at 70 Hz, so on a PC a picture of a playback stands for a refresh before
// the next can be seen. An animation of speed 0 waits for nothing between its frames: on a modern
// machine they come within a millisecond of each other, and a host that shows the newest screen
// would let a person see a flash. So the screen hosts hold each picture for one refresh before
// they show what replaces it (the next frame, or the text screen after the last one).
//
// The refresh is a jiffy as the frame clock counts it, 65 timer units (13.9 ms), not a true
// 1/70 s: every frame time the system waits out is a jiffy or more and begins after the turn
// that put its picture up, so a hold of that length always ends inside the wait. An animation of
// a jiffy a frame or slower keeps its exact pace; one of speed 0 runs at that pace.
#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "platform/clock.h"

namespace platform {

class RefreshHold {
 public:
  using SteadyClock = std::chrono::steady_clock;
  static constexpr std::chrono::nanoseconds kRefresh{65LL * 256 * 1'000'000'000 / kTimerInputHz};

  // The screen is about to change at `now`: the moment until which the picture on it stays first.
  std::optional<SteadyClock::time_point> HoldUntil(SteadyClock::time_point now) const {
    if (!picture_shown_at_ || now >= *picture_shown_at_ + kRefresh) return std::nullopt;
    return *picture_shown_at_ + kRefresh;
  }

  // Waits out the hold, if there is one; gives the time after it.
  SteadyClock::time_point WaitBeforeReplacing(SteadyClock::time_point now) const {
    return WaitBeforeReplacing(now, [](SteadyClock::time_point until) {
      std::this_thread::sleep_until(until);
    });
  }
  // The same with a host's own way to sleep until a moment (a browser must give its turn).
  template <typename SleepUntil>
  SteadyClock::time_point WaitBeforeReplacing(SteadyClock::time_point now,
                                              SleepUntil&& sleep_until) const {
    const std::optional<SteadyClock::time_point> until = HoldUntil(now);
    if (!until) return now;
    sleep_until(*until);
    return SteadyClock::now();
  }

  // The host put a new screen up at `now`: a picture, or a text screen.
  void Shown(bool picture, SteadyClock::time_point now) {
    picture_shown_at_ = picture ? std::optional(now) : std::nullopt;
  }

 private:
  std::optional<SteadyClock::time_point> picture_shown_at_;
};

}  // namespace platform
