// The playback entries: the machine checks, the heap rule, the bounded file name, and the key that
// ends continuous play.
#include "playback/playback_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "playback/machine_checks.h"
#include "playback_fixtures.h"

namespace playback_test {
namespace {

// A playback happened when frame 1's palette reached the DAC.
bool Played(const platform::Machine& machine) { return machine.dac_writes() > 0; }

// The first row plays; the other rows differ from it in the processor alone or the display code
// alone, so a refusal has a single cause.
struct MachineCase {
  const char* name;
  platform::Cpu cpu;
  std::optional<uint8_t> display_code;  // nullopt: a BIOS without the function
  bool plays;
  friend void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }
};

class MachineCheckTest : public ::testing::TestWithParam<MachineCase> {};

TEST_P(MachineCheckTest, PlaysOnlyOnA286WithAVgaInColour) {
  // A fresh rig for each entry keeps the counters of one run out of the next.
  for (auto entry : {playback::PlayFliOnce, playback::PlayFliContinuous}) {
    PlaybackRig rig;
    rig.pc.machine().SetCpu(GetParam().cpu);
    rig.pc.machine().SetDisplayCode(GetParam().display_code);
    const std::string file = rig.Write(CountingAnimation(2, 1));
    // The press is booked beforehand because continuous play returns only after a key. At speed 1
    // the two frames are over in about 28 ms, so the single playback needs no key.
    rig.pc.host().PressAt(platform::ClocksFromMs(50), platform::KeyPress{' ', 0x39});  // ends it
    entry(file);
    EXPECT_EQ(Played(rig.pc.machine()), GetParam().plays);
    // The processor test comes first: an 8086 is never asked for its display.
    EXPECT_EQ(rig.pc.machine().display_code_reads() == 0,
              GetParam().cpu == platform::Cpu::Intel8086);
    // These hold for refused machines and for those that played: text mode, no block held, the
    // heap at its full size.
    EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
    EXPECT_EQ(rig.pc.machine().blocks_taken(), 0);
    EXPECT_EQ(rig.pc.machine().HeapFree(), platform::kDefaultHeapFree);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MachineCheckTest,
    ::testing::Values(MachineCase{"Vga286", platform::Cpu::Intel286OrLater, 0x08, true},
                      MachineCase{"Vga8086", platform::Cpu::Intel8086, 0x08, false},
                      MachineCase{"VgaMonochrome", platform::Cpu::Intel286OrLater, 0x07, false},
                      MachineCase{"EgaColour", platform::Cpu::Intel286OrLater, 0x04, false},
                      MachineCase{"Cga", platform::Cpu::Intel286OrLater, 0x02, false},
                      MachineCase{"BiosWithoutTheFunction", platform::Cpu::Intel286OrLater,
                                  std::nullopt, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(MachineChecks, TheProcessorTestLeavesTheLowFlagsAsTheyWere) {
  platform::HeadlessPc pc;
  pc.machine().WriteFlags(0x7ED7);
  EXPECT_TRUE(playback::IsCpu286OrLater());
  // 0x7ED7 without its top four bits is 0x0ED7: the test may change bits 12 to 15 but must give
  // back the twelve below.
  EXPECT_EQ(pc.machine().ReadFlags(), 0x0ED7);
  pc.machine().SetCpu(platform::Cpu::Intel8086);
  EXPECT_FALSE(playback::IsCpu286OrLater());
  // An 8086 reads bits 12 to 15 as ones, so they are masked off before comparing.
  EXPECT_EQ(pc.machine().ReadFlags() & 0x0FFF, 0x0ED7);
}

TEST(PlaybackEntries, ExactlyOneBufferOfFreeHeapIsEnough) {
  PlaybackRig rig;
  const std::string file = rig.Write(CountingAnimation(2, 1));
  // One byte less than the buffer needs, so nothing may play.
  rig.pc.machine().SetHeapFree(65527);
  playback::PlayFliOnce(file);
  EXPECT_FALSE(Played(rig.pc.machine()));

  rig.pc.machine().SetHeapFree(65528);
  int most_blocks_held = 0;
  // The block is given back before the call returns, so the peak can only be seen from inside the
  // playback.
  rig.pc.host().on_turn = [&](platform::Machine& machine, platform::TurnReason) {
    most_blocks_held = std::max(most_blocks_held, machine.blocks_taken());
  };
  playback::PlayFliOnce(file);
  const uint32_t after_first = rig.pc.machine().dac_writes();
  EXPECT_GT(after_first, 0u);
  // A failed open must not keep the buffer: with room for just one, a lost block would stop the
  // next call from playing.
  playback::PlayFliContinuous(file + "-missing");
  playback::PlayFliOnce(file);
  EXPECT_GT(rig.pc.machine().dac_writes(), after_first) << "the second call found its buffer";
  EXPECT_EQ(most_blocks_held, 1);
  EXPECT_EQ(rig.pc.machine().blocks_taken(), 0);
  EXPECT_EQ(rig.pc.machine().HeapFree(), 65528);
}

TEST(PlaybackEntries, TheFileNameIsCutTo255Characters) {
  PlaybackRig rig;
  std::string name = rig.folder.path().string() + "/";
  // Folder, slash, filler and the four characters of ".fli" make exactly 255: after a 40-character
  // prefix come 211 letters.
  name += std::string(255 - name.size() - 4, 'a') + ".fli";
  rig.Write(CountingAnimation(2, 1), name.substr(rig.folder.path().string().size() + 1));
  // No file has the longer name, and a cut at 254 or 256 would miss the file too, so playing
  // proves the limit.
  playback::PlayFliOnce(name + "-and-more-than-255");
  EXPECT_TRUE(Played(rig.pc.machine()));
}

TEST(PlaybackEntries, TheKeyThatEndsContinuousPlayIsStillWaiting) {
  PlaybackRig rig;
  const std::string file = rig.Write(CountingAnimation(3, 2));
  // Speed 2 is 27.9 ms a frame, about 84 ms a pass, so the key comes in the fourth pass, after the
  // animation has looped.
  rig.pc.host().PressAt(platform::ClocksFromMs(300), platform::KeyPress{'x', 0x2D});
  playback::PlayFliContinuous(file);
  EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
  ASSERT_TRUE(rig.pc.machine().KeyAvailable());
  EXPECT_EQ(rig.pc.machine().PeekKey().character, 'x');
  // Rules out a playback that ended by itself before the key was pressed.
  EXPECT_GE(rig.pc.clock().Now(), platform::ClocksFromMs(300));
}

}  // namespace
}  // namespace playback_test
