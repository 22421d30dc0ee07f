// How a screen host times what it shows of a playback, the same on every screen host (terminal,
// window, page). The players apply each record when it falls due on the file's timeline; a host
// shows the newest screen at its next present, no more often than the display needs (about once a
// refresh), never waiting on the program: records that fall due within one refresh are all
// applied, and the screen shows the last of them. Nothing is slowed to one record a refresh.
//
// The one exception is a picture the program marked as standing for a refresh
// (Machine::MarkPictureStandsForRefresh): a frame with no time of its own, speed 0 in the system's
// own FLI playback, which goes on to the next frame at once. On a PC such frames come within a
// millisecond of each other and a person would see a flash; so the host keeps the marked picture
// up for one refresh before it shows what replaces it (the next frame, or the text screen after
// the last one). The direct player and the FLC player give speed 0 a refresh on their timeline
// instead, and never mark.
//
// The refresh is a jiffy as the frame clock counts it, 65 timer units (13.95 ms), not a true
// 1/70 s: so a speed-0 animation plays at one jiffy a frame.
//
// A host calls, on each present: HoldUntil(now) (or WaitBeforeReplacing(now)) when what it is
// about to show differs from what it shows, and, after it has put the screen up, Shown(machine,
// now).
#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "platform/clock.h"
#include "platform/machine.h"

namespace platform {

class RefreshHold {
 public:
  using SteadyClock = std::chrono::steady_clock;
  static constexpr std::chrono::nanoseconds kRefresh{
      static_cast<int64_t>(kRefreshClocks) * 1'000'000'000 / kTimerInputHz};

  // The screen is about to change at `now`: the moment until which the picture on it stays first,
  // or nullopt when it may go at once.
  std::optional<SteadyClock::time_point> HoldUntil(SteadyClock::time_point now) const {
    if (!held_picture_shown_at_ || now >= *held_picture_shown_at_ + kRefresh) return std::nullopt;
    return *held_picture_shown_at_ + kRefresh;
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

  // The host put the machine's screen up at `now`.
  void Shown(const Machine& machine, SteadyClock::time_point now) {
    ShownStanding(machine.Picture().has_value() && machine.PictureStandsForRefresh(), now);
  }
  // The same, told whether what went up is a picture that stands for a refresh.
  void ShownStanding(bool stands_for_refresh, SteadyClock::time_point now) {
    held_picture_shown_at_ = stands_for_refresh ? std::optional(now) : std::nullopt;
  }

 private:
  std::optional<SteadyClock::time_point> held_picture_shown_at_;
};

}  // namespace platform
