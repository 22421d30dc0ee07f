/*
 * Checks how two break presses work together, at time points passed in rather than read from a
 * clock. The first press leaves a break pending on the machine; a second one up to 2000 ms later
 * throws ProgramEnd. After a longer gap the press counts as a first one again.
 */
#include "platform/hosts/break_presses.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

struct SecondPress {
  std::chrono::milliseconds after;
  bool ends_program;
};

class BreakPressesTest : public ::testing::TestWithParam<SecondPress> {};

TEST_P(BreakPressesTest, OnePressIsCtrlBreakAndASecondSoonAfterEndsTheProgram) {
  Machine machine(std::make_unique<VirtualClock>(), nullptr);
  BreakPresses presses;
  const auto start = BreakPresses::SteadyClock::time_point{} + 1h;
  presses.Press(machine, start);
  EXPECT_TRUE(machine.BreakPending());
  // Cleared so that a break found pending after the second press must come from that press.
  machine.ClearBreak();
  if (GetParam().ends_program) {
    try {
      presses.Press(machine, start + GetParam().after);
      FAIL() << "the second press did not end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 255);
      EXPECT_FALSE(end.run_time_error);
    }
  } else {
    presses.Press(machine, start + GetParam().after);
    EXPECT_TRUE(machine.BreakPending());
    // The window starts again from the later press.
    EXPECT_THROW(presses.Press(machine, start + GetParam().after + 1s), ProgramEnd);
  }
}

// 2000 ms and 2001 ms pin the limit: the first still ends the program.
INSTANTIATE_TEST_SUITE_P(Gaps, BreakPressesTest,
                         ::testing::Values(SecondPress{0ms, true}, SecondPress{1500ms, true},
                                           SecondPress{2000ms, true}, SecondPress{2001ms, false},
                                           SecondPress{10000ms, false}));

}  // namespace
}  // namespace platform
