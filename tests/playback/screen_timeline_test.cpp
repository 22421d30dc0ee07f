// What a person sees of a playback on a screen host, on the headless PC's virtual clock: the
// players apply each record when it falls due on the file's timeline, and the host, following the
// shared refresh rule (platform/hosts/refresh_hold.h), shows the newest screen at most once a
// present interval, holding only a picture that has no time of its own for its refresh. A hold
// is the host sleeping inside the program's turn, so here it moves the virtual clock on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/refresh_hold.h"
#include "playback/flc_player.h"
#include "playback/fli_player.h"
#include "playback_fixtures.h"

namespace playback_test {
namespace {

using platform::RefreshHold;
using Time = RefreshHold::SteadyClock::time_point;

constexpr double kRefreshClocks = platform::kRefreshClocks;
constexpr double kClocksPerMs = platform::kTimerInputHz / 1000.0;
// The window host's and the page's present interval, a little above the VGA's 70 Hz.
constexpr uint64_t kPresentIntervalClocks = 12 * platform::kTimerInputHz / 1000;

Time TimeOf(uint64_t clocks) {
  return Time{} + std::chrono::nanoseconds(clocks * 1'000'000'000 / platform::kTimerInputHz);
}
uint64_t ClocksOf(std::chrono::nanoseconds span) {
  return static_cast<uint64_t>((span.count() * int64_t{platform::kTimerInputHz} + 999'999'999) /
                               1'000'000'000);
}

// What the screen showed: which record, from when.
struct Present {
  uint32_t record;
  uint64_t clock;
};

class ScreenOnVirtualClock {
 public:
  explicit ScreenOnVirtualClock(PlaybackRig& rig) : rig_(rig) {
    rig.pc.host().on_turn = [this](platform::Machine& machine, platform::TurnReason) {
      Turn(machine);
    };
  }
  playback::FrameObserver Observer() {
    return [this](uint32_t record) { record_ = record; };
  }
  const std::vector<Present>& presents() const { return presents_; }

 private:
  void Turn(platform::Machine& machine) {
    const auto counters = std::pair(machine.video_memory_writes(), machine.dac_writes());
    if (counters == shown_counters_ || !machine.Picture()) return;
    uint64_t now = machine.clock().Now();
    if (const auto until = hold_.HoldUntil(TimeOf(now))) {
      rig_.pc.clock().Advance(ClocksOf(*until - TimeOf(now)));
      now = machine.clock().Now();
    }
    if (!presents_.empty() && now - presents_.back().clock < kPresentIntervalClocks) return;
    shown_counters_ = counters;
    presents_.push_back({record_, now});
    hold_.Shown(machine, TimeOf(now));
  }

  PlaybackRig& rig_;
  RefreshHold hold_;
  std::pair<uint32_t, uint32_t> shown_counters_{~0u, ~0u};
  uint32_t record_ = 0;
  std::vector<Present> presents_;
};

fw::Bytes FlcOf(int records, uint32_t speed_ms) {
  std::vector<fw::Picture> pictures;
  for (int k = 0; k + 1 < records; ++k) pictures.push_back(fw::Picture(4, static_cast<uint8_t>(k)));
  std::vector<fw::Palette256> palettes(pictures.size());
  return fw::EncodeFlcFile(fw::EncodeFlcAnimation(pictures, palettes, 2, 2, speed_ms));
}

TEST(ScreenTimeline, RecordsFallDueOnTheFilesTimelineAndOnlyATimelessFrameIsHeld) {
  struct Case {
    std::string name;
    bool flc;
    fw::Bytes file;
    int records;          // frame 1 to the ring frame
    double frame_clocks;  // each frame's time on the screen
    bool every_record_seen;
  };
  const Case cases[] = {
      // A GIF of 30 frames a second made into an FLC: 10 ms frames, faster than the refresh.
      {"FLC of 10 ms", true, FlcOf(401, 10), 401, 10 * kClocksPerMs, false},
      {"FLC of speed 0", true, FlcOf(60, 0), 60, kRefreshClocks, true},
      {"FLC of 33 ms", true, FlcOf(60, 33), 60, 33 * kClocksPerMs, true},
      // The system's own FLI playback: its deadlines as ever, speed 0 held by the screen.
      {"FLI of speed 0", false, fw::EncodeFile(CountingAnimation(59, 0)), 60, kRefreshClocks, true},
      {"FLI of a jiffy", false, fw::EncodeFile(CountingAnimation(59, 1)), 60, 65 * 256.0, true},
      // 1,009 jiffies make 49 timer units (the product kept to 16 bits): short, but a time.
      {"FLI of 49 units", false, fw::EncodeFile(CountingAnimation(59, 1009)), 60, 49 * 256.0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackRig rig(16);
    ScreenOnVirtualClock screen(rig);
    const std::string name = rig.Write(c.file, c.flc ? "anim.flc" : "anim.fli");
    uint64_t first_shown = 0;
    uint64_t ended = 0;
    rig.pc.Run([&] {
      if (c.flc) {
        playback::FlcPlayer player;
        player.frame_observer = screen.Observer();
        player.Play(name, false);
      } else {
        playback::FliPlayer player;
        ASSERT_TRUE(player.Init());
        player.frame_observer = screen.Observer();
        player.Play(name);
        player.Done();
      }
      ended = rig.pc.machine().clock().Now();
    });
    const std::vector<Present>& presents = screen.presents();
    ASSERT_GE(presents.size(), 2u);
    first_shown = presents.front().clock;
    EXPECT_EQ(presents.front().record, 1u);
    // Once, an FLC ends as its ring frame falls due; the system's FLI playback shows the ring
    // frame for a frame time.
    const int last_seen = c.flc ? c.records - 1 : c.records;
    if (c.every_record_seen) {
      EXPECT_EQ(presents.back().record, static_cast<uint32_t>(last_seen));
    }
    EXPECT_GE(presents.back().record, static_cast<uint32_t>(last_seen - 1));
    // Frame 1 and every later frame for its time, to within one refresh: 401 records of 10 ms
    // (400 frames and the ring frame) last 4.0 s.
    const double lasted = static_cast<double>(ended - first_shown);
    const double want = (c.records - 1) * c.frame_clocks;
    EXPECT_LE(std::abs(lasted - want), kRefreshClocks)
        << lasted / kClocksPerMs << " ms, not " << want / kClocksPerMs;
    if (c.every_record_seen) {
      ASSERT_EQ(presents.size(), static_cast<size_t>(last_seen));
      for (size_t k = 1; k < presents.size(); ++k) {
        EXPECT_EQ(presents[k].record, k + 1);
        // A frame without time of its own stands for its refresh.
        if (c.name != "FLI of speed 0") continue;
        EXPECT_GE(presents[k].clock - presents[k - 1].clock, platform::kRefreshClocks)
            << "record " << k + 1;
      }
    } else {
      // Those due within one present go up as the newest of them: none twice, none back.
      for (size_t k = 1; k < presents.size(); ++k) {
        EXPECT_GT(presents[k].record, presents[k - 1].record);
      }
      EXPECT_LT(presents.size(), static_cast<size_t>(c.records));
    }
  }
}

}  // namespace
}  // namespace playback_test
