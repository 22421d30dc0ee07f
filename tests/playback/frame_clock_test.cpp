// The frame clock on the machine model's timer and tick count, to the input clock: the fraction
// of a tick as it runs through a period, the jiffy conversion, and where a wait ends.
#include "playback/frame_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/hosts/headless/headless_host.h"

namespace playback_test {
namespace {

using playback::TimerNow;

constexpr uint32_t kTick = 1000;

// Clocks stand still unless a test moves them (or asks each poll to move them).
class FrameClockTest : public ::testing::Test {
 protected:
  FrameClockTest() : pc_(0) {
    playback::ProgramTimer();
    pc_.machine().SetTickCount(kTick);
  }
  platform::HeadlessPc pc_;
};

TEST_F(FrameClockTest, ProgramTimerSetsMode2AtTheStandardRate) {
  EXPECT_EQ(pc_.machine().timer_mode(), 2);
  EXPECT_EQ(pc_.machine().timer_reload(), 65536u);
  EXPECT_EQ(pc_.machine().ReadTickCount(), kTick);
}

TEST_F(FrameClockTest, FractionClimbsOneUnitPer256ClocksAndReadsZeroAtTheEndOfAPeriod) {
  struct Case {
    uint64_t clocks_into_period;
    int32_t expected;
  };
  const int32_t base = kTick * 256;
  const Case cases[] = {
      {0, base},           {1, base + 1}, {256, base + 1}, {257, base + 2},     {32768, base + 128},
      {65280, base + 255}, {65281, base}, {65535, base},   {65536, base + 256}, {65537, base + 257},
  };
  uint64_t at = 0;
  for (const Case& c : cases) {
    pc_.clock().Advance(c.clocks_into_period - at);
    at = c.clocks_into_period;
    EXPECT_EQ(TimerNow(), c.expected) << "at clock " << at;
    EXPECT_EQ(TimerNow(), c.expected) << "a second read at clock " << at;
  }
}

TEST(FrameClockConversion, JiffiesKeepTheLow16BitsOf65UnitsEach) {
  struct Case {
    uint16_t jiffies;
    int16_t units;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 65}, Case{504, 32760}, Case{505, -32711},
                        Case{1008, -16}, Case{1009, 49}}) {
    EXPECT_EQ(playback::JiffiesToUnits(c.jiffies), c.units) << c.jiffies;
  }
}

TEST_F(FrameClockTest, AWaitEndsAtTheFirstValueGreaterThanTheDeadline) {
  pc_.clock().set_clocks_per_poll(1);
  pc_.clock().Advance(300);  // fraction 2
  const int32_t now = TimerNow();
  playback::WaitPastDeadline(now, now);  // equal is not enough
  EXPECT_GE(pc_.clock().Now(), 513u);
  EXPECT_LE(pc_.clock().Now(), 516u);
}

TEST_F(FrameClockTest, ADeadlineInTheLastUnitsOfAPeriodPassesAfterTheNextTick) {
  pc_.clock().set_clocks_per_poll(1);
  pc_.clock().Advance(65300);
  const int32_t now = TimerNow();
  ASSERT_EQ(now, kTick * 256 + 255 - 255);  // the last 255 clocks read fraction 0
  playback::WaitPastDeadline(now + 255, now);
  EXPECT_GE(pc_.clock().Now(), 65536u);
  EXPECT_LE(pc_.clock().Now(), 65540u);
}

TEST_F(FrameClockTest, TheFallWithinATickPeriodIsNotTakenForMidnight) {
  pc_.clock().set_clocks_per_poll(4);
  pc_.clock().Advance(200 * 256);
  const int32_t now = TimerNow();
  playback::WaitPastDeadline(now + 100, now);  // runs across the fraction-0 stretch
  const auto units_into_next_tick = static_cast<uint64_t>(now + 100 - (kTick + 1) * 256);
  const uint64_t passed_at = 65536 + units_into_next_tick * 256 + 1;
  EXPECT_GE(pc_.clock().Now(), passed_at);
  EXPECT_LE(pc_.clock().Now(), passed_at + 16);
}

TEST_F(FrameClockTest, AWaitAcrossMidnightEnds) {
  pc_.clock().set_clocks_per_poll(64);
  pc_.machine().SetTickCount(platform::kTicksPerDay - 1);
  const int32_t now = TimerNow();
  playback::WaitPastDeadline(now + 32000, now);
  EXPECT_EQ(pc_.machine().ReadTickCount(), 0u);
  EXPECT_LT(pc_.clock().Now(), 2u * 65536);
}

// A clock that does not move by itself, as a real one would not while the program sleeps: the
// machine takes it for a real clock, so it gives its host idles, and the host's idle is where the
// time passes.
class SleepingClock final : public platform::Clock {
 public:
  explicit SleepingClock(uint64_t clocks_per_poll) : clocks_per_poll_(clocks_per_poll) {}
  uint64_t Now() override { return now_; }
  void Poll() override { now_ += clocks_per_poll_; }
  void WaitFor(uint64_t clocks) override { now_ += clocks; }
  bool IsVirtual() const override { return false; }
  uint64_t now_ = 0;

 private:
  uint64_t clocks_per_poll_;
};

class SleepingHost final : public platform::Host {
 public:
  explicit SleepingHost(SleepingClock& clock) : clock_(clock) {}
  void Service(platform::Machine&, platform::TurnReason) override {}
  void Idle(std::chrono::microseconds at_most) override {
    ++idles;
    clock_.now_ += static_cast<uint64_t>(at_most.count()) * platform::kTimerInputHz / 1'000'000;
  }
  void Shutdown(platform::Machine&) override {}
  int idles = 0;

 private:
  SleepingClock& clock_;
};

struct WaitRun {
  uint64_t ended_at = 0;
  uint32_t ticks_after = 0;
  int idles = 0;
};

// WaitPastDeadline from `start` clocks after the timer was programmed with `ticks` on the count,
// on the virtual clock (where the host never idles) or on a sleeping one.
WaitRun RunWait(bool sleeping, uint32_t ticks, uint64_t start, int32_t taken_at, int32_t deadline,
                uint64_t clocks_per_poll) {
  platform::Machine* const previous = platform::InstalledMachine();
  std::unique_ptr<platform::Clock> owned;
  SleepingClock* sleeping_clock = nullptr;
  if (sleeping) {
    auto clock = std::make_unique<SleepingClock>(clocks_per_poll);
    sleeping_clock = clock.get();
    owned = std::move(clock);
  } else {
    owned = std::make_unique<platform::VirtualClock>(clocks_per_poll);
  }
  platform::Clock& clock = *owned;
  std::optional<SleepingHost> sleeping_host;
  platform::HeadlessHost headless_host;
  platform::Host* host = &headless_host;
  if (sleeping) host = &sleeping_host.emplace(*sleeping_clock);
  platform::Machine machine(std::move(owned), host);
  platform::InstallMachine(&machine);
  playback::ProgramTimer();
  machine.SetTickCount(ticks);
  clock.WaitFor(start - clock.Now());
  playback::WaitPastDeadline(deadline, taken_at);
  WaitRun run{.ended_at = clock.Now(), .ticks_after = machine.ReadTickCount(), .idles = 0};
  if (sleeping_host) run.idles = sleeping_host->idles;
  platform::InstallMachine(previous);
  return run;
}

// Where the wait may sleep until it can end, it ends where polling all along would have: within
// the time of a poll or two of it, and after a few idles rather than one for every timer unit.
TEST(FrameClockSleeping, AWaitThatSleepsEndsWherePollingWould) {
  struct Case {
    const char* what;
    uint32_t ticks;
    uint64_t start;
    int32_t taken_at;
    int32_t deadline;
    uint64_t clocks_per_poll;
  };
  constexpr int32_t base = kTick * 256;
  constexpr int32_t last = (platform::kTicksPerDay - 1) * 256;
  const Case cases[] = {
      {"a jiffy within the tick", kTick, 300, base + 2, base + 2 + 65, 1},
      {"across the fraction-0 stretch into the next tick", kTick, 200 * 256, base + 200,
       base + 300, 4},
      {"seventy jiffies", kTick, 1000, base + 4, base + 4 + 70 * 65, 64},
      {"a deadline past midnight", platform::kTicksPerDay - 1, 0, last + 1, last + 32000, 64},
      // The tick count is read before the tick ends and the count latched after it: that reading
      // lags a whole tick behind, and says nothing about how long the wait may sleep.
      {"a reading taken on either side of a tick", kTick, 65536 - 100, base + 250,
       base + 256 + 65, 64},
  };
  for (const Case& c : cases) {
    const WaitRun polled =
        RunWait(false, c.ticks, c.start, c.taken_at, c.deadline, c.clocks_per_poll);
    const WaitRun slept = RunWait(true, c.ticks, c.start, c.taken_at, c.deadline, c.clocks_per_poll);
    const double poll_pair = 2.0 * static_cast<double>(c.clocks_per_poll) + 3;
    EXPECT_NEAR(static_cast<double>(slept.ended_at), static_cast<double>(polled.ended_at),
                poll_pair)
        << c.what;
    EXPECT_EQ(slept.ticks_after, polled.ticks_after) << c.what;
    EXPECT_LE(slept.idles, 6) << c.what;
  }
}

// A key that comes during a long wait ends what the wait said about its time: the waiter looks
// at the key and changes the screen (a paused direct play steps a frame), and its next timer
// reading must not sleep out the old wait before the change is shown.
TEST(FrameClockSleeping, AKeyEndsTheSleepOfAWaitItComesIn) {
  platform::Machine* const previous = platform::InstalledMachine();
  for (const bool key : {false, true}) {
    auto owned = std::make_unique<SleepingClock>(1);
    SleepingClock& clock = *owned;
    SleepingHost host(clock);
    platform::Machine machine(std::move(owned), &host);
    platform::InstallMachine(&machine);
    playback::ProgramTimer();
    clock.WaitFor(300);
    static_cast<void>(TimerNow());
    constexpr uint64_t kSecond = platform::kTimerInputHz;
    machine.ExpectTimerWait(kSecond);
    if (key) machine.PushKey(platform::KeyPress{.character = '.', .scan_code = 0x34});
    const uint64_t before = clock.Now();
    static_cast<void>(TimerNow());
    if (key) {
      EXPECT_LT(clock.Now() - before, kSecond / 100);
    } else {
      EXPECT_GT(clock.Now() - before, kSecond / 2);  // without a key the reading sleeps on
    }
  }
  platform::InstallMachine(previous);
}

}  // namespace
}  // namespace playback_test
