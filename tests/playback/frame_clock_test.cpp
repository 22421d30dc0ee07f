// The frame clock on the machine model's timer and tick count, to the input clock: the fraction
// of a tick as it runs through a period, the jiffy conversion, and where a wait ends.
#include "playback/frame_clock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace playback_test
