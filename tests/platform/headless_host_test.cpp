// The headless host: scripted and timed keys, the virtual clock, and the headless PC's lifetime.
#include "platform/hosts/headless/headless_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"

namespace platform {
namespace {

// Drives a HeadlessPc, a machine with a scripted host and a virtual clock, through single Service
// turns and through console reads. Typed keys are handed over one by one at KeyWait turns that
// find the buffer empty; timed keys and breaks also arrive at TimerRead and Delay turns once the
// clock has reached them. A wait with only timed keys left moves the clock on, and a wait with
// nothing left ends the run.
TEST(HeadlessHostTest, TypedKeysComeOneAtATimeWhenTheProgramWaitsOnAnEmptyBuffer) {
  HeadlessPc pc;
  pc.host().Type("ab");
  pc.machine().Service(TurnReason::KeyTest);
  pc.machine().Service(TurnReason::Delay);
  EXPECT_FALSE(pc.machine().KeyAvailable());  // only a key wait takes typed keys
  pc.machine().Service(TurnReason::KeyWait);
  pc.machine().Service(TurnReason::KeyWait);  // the buffer is not empty: nothing more
  EXPECT_EQ(pc.machine().PopKey(), (KeyPress{'a', 0x1E}));
  EXPECT_FALSE(pc.machine().KeyAvailable());
  pc.machine().Service(TurnReason::KeyWait);
  EXPECT_EQ(pc.machine().PopKey(), (KeyPress{'b', 0x30}));
  EXPECT_TRUE(pc.host().script_empty());
}

TEST(HeadlessHostTest, TimedEventsArriveAtTheFirstTurnAtOrAfterTheirClock) {
  HeadlessPc pc(0);
  // Queued out of order on purpose: delivery goes by clock value, so 'x' at 1000 is popped before
  // the key set for 2000.
  pc.host().PressAt(2000, KeyPress{0, 0x50});
  pc.host().PressAt(1000, KeyPress{'x', 0x2D});
  pc.host().BreakAt(3000);
  std::vector<uint8_t> seen_at_turn;
  pc.host().on_turn = [&](Machine& m, TurnReason) {
    seen_at_turn.push_back(m.KeyAvailable() ? m.PeekKey().character : uint8_t{0xFF});
  };
  pc.clock().Advance(999);
  pc.machine().Service(TurnReason::TimerRead);
  pc.clock().Advance(1);
  pc.machine().Service(TurnReason::TimerRead);
  EXPECT_EQ(seen_at_turn, (std::vector<uint8_t>{0xFF, 'x'}));  // on_turn sees the delivery
  // The clock now stands at 6000, past 2000 and 3000, so this single turn has to deliver both the
  // second key and the break.
  pc.clock().Advance(5000);
  pc.machine().Service(TurnReason::Delay);
  EXPECT_EQ(pc.machine().PopKey(), (KeyPress{'x', 0x2D}));
  EXPECT_EQ(pc.machine().PopKey(), (KeyPress{0, 0x50}));
  EXPECT_TRUE(pc.machine().BreakPending());
}

TEST(HeadlessHostTest, WaitingWithOnlyTimedKeysLeftMovesTheClockToTheNext) {
  HeadlessPc pc(0);
  pc.host().PressAt(ClocksFromMs(2000), KeyPress{'y', 0x15});
  EXPECT_EQ(console::ReadKey(), 'y');
  EXPECT_EQ(pc.clock().Now(), ClocksFromMs(2000));
}

TEST(HeadlessHostTest, WaitingOnAnEmptyScriptEndsTheRun) {
  HeadlessPc pc;
  pc.host().Type("1\r");
  const HeadlessPc::Outcome outcome = pc.Run([] {
    console::Write("Play type: ");
    console::WriteLine(console::ReadLine(1));
    console::ReadKey();
  });
  EXPECT_EQ(outcome.exit_code, kScriptExhaustedExitCode);
  EXPECT_FALSE(outcome.run_time_error);
  // The first 1 is the echoed key, the second comes from WriteLine, and the last line break closes
  // the empty row where the cursor waits.
  EXPECT_EQ(outcome.transcript, "Play type: 1\n1\n\n");
}

TEST(HeadlessHostTest, HeadlessPcInstallsItsMachineAndRestoresThePreviousOne) {
  HeadlessPc outer;
  {
    HeadlessPc inner;
    EXPECT_EQ(&Pc(), &inner.machine());
    inner.Run([] {});
    EXPECT_EQ(&Pc(), &inner.machine());
  }
  EXPECT_EQ(&Pc(), &outer.machine());
}

}  // namespace
}  // namespace platform
