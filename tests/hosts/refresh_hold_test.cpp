#include "platform/hosts/refresh_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Time = RefreshHold::SteadyClock::time_point;
using Nanoseconds = std::chrono::nanoseconds;

// One timer unit (256 input clocks): a deadline is passed at the first reading greater than it.
constexpr Nanoseconds kTimerUnit{214'552};
// The shortest frame time a file asks for: speed 1, 65 timer units.
constexpr Nanoseconds kJiffy{13'945'902};

struct Frame {
  Time decoded;  // when the host's turn first finds it
  Time shown;    // when the host puts it up
};

// A playback as the player runs it, on a screen host that holds the pictures the player marks
// (those of frame time 0) and takes `paint` to put one up. Frame 1 is decoded before the frame
// loop; each pass then takes its deadline, decodes the next record and waits until the deadline has passed. The host's turn, any hold
// included, falls inside that wait; a turn that outlasts it starts the next pass late.
std::vector<Frame> Play(int records, Nanoseconds frame_time, const std::vector<Nanoseconds>& decode,
                        Nanoseconds paint) {
  RefreshHold hold;
  std::vector<Frame> frames;
  Time now = Time{} + 1h;
  for (int record = 0; record < records; ++record) {
    const Time pass_start = now;
    const Time decoded = pass_start + decode[static_cast<size_t>(record) % decode.size()];
    const Time shown = hold.HoldUntil(decoded).value_or(decoded);
    hold.ShownStanding(frame_time == 0ns, shown);
    frames.push_back({decoded, shown});
    now = record == 0 ? shown + paint : std::max(pass_start + frame_time + kTimerUnit, shown + paint);
  }
  return frames;
}

TEST(RefreshHold, EachPictureOfASpeedZeroAnimationStandsForARefresh) {
  for (const Nanoseconds paint : {Nanoseconds(20us), Nanoseconds(5ms)}) {
    const std::vector<Frame> frames = Play(122, 0ns, {300us, 50us}, paint);
    for (size_t i = 1; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].shown - frames[i - 1].shown, RefreshHold::kRefresh) << "frame " << i + 1;
    }
  }
}

TEST(RefreshHold, FramesWithATimeOfTheirOwnAreNeverHeldHoweverShort) {
  for (const Nanoseconds frame_time : {Nanoseconds(10ms), Nanoseconds(3ms), kJiffy, 5 * kJiffy}) {
    for (const Nanoseconds paint : {Nanoseconds(20us), Nanoseconds(3ms)}) {
      // Decoding times that differ from frame to frame shorten some gaps between pictures.
      const std::vector<Nanoseconds> decode = {4ms, 100us, 2500us, 100us};
      const std::vector<Frame> frames = Play(200, frame_time, decode, paint);
      // Each picture goes up as it comes: the system's pace is untouched.
      for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].shown, frames[i].decoded) << frame_time.count() << " ns, frame " << i + 1;
      }
    }
  }
}

TEST(RefreshHold, TheTextScreenAfterAQuickLastFrameWaitsAndTextIsNeverHeld) {
  RefreshHold hold;
  const Time start = Time{} + 1h;
  hold.ShownStanding(true, start);
  EXPECT_EQ(hold.HoldUntil(start + 1ms), start + RefreshHold::kRefresh);
  EXPECT_EQ(hold.HoldUntil(start + RefreshHold::kRefresh), std::nullopt);
  hold.ShownStanding(false, start + RefreshHold::kRefresh);
  EXPECT_EQ(hold.HoldUntil(start + RefreshHold::kRefresh + 1us), std::nullopt);
}

}  // namespace
}  // namespace platform
