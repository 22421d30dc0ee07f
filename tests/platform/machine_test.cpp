// The machine model: DAC, video memory and modes, timer channel 0 with the BIOS tick count,
// processor flags, heap and keyboard buffer.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include "platform/hosts/headless/headless_host.h"
#include "platform/vga_bios_palettes.h"

namespace platform {
namespace {

// The clock moves only when a test moves it.
class MachineTest : public ::testing::Test {
 protected:
  HeadlessPc pc_{0};
  Machine& m_ = pc_.machine();
};

TEST_F(MachineTest, DacStoresComponentsInOrderAdvancesAndWraps) {
  m_.Out(kPortDacWriteIndex, 254);
  const uint8_t components[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const uint8_t c : components) m_.Out(kPortDacData, c);
  EXPECT_EQ(m_.Dac()[254], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(m_.Dac()[255], (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(m_.Dac()[0], (std::array<uint8_t, 3>{7, 8, 9}));  // wrapped 255 -> 0
  EXPECT_EQ(m_.dac_writes(), 9u);
}

TEST_F(MachineTest, DacKeepsValuesAsWrittenAndIndexWriteRestartsAtRed) {
  m_.Out(kPortDacWriteIndex, 10);
  m_.Out(kPortDacData, 0xFF);  // beyond 6 bits: kept, the VGA shows the low bits
  m_.Out(kPortDacData, 0x40);
  m_.Out(kPortDacWriteIndex, 10);  // a new index starts over at red
  m_.Out(kPortDacData, 0x3F);
  EXPECT_EQ(m_.Dac()[10], (std::array<uint8_t, 3>{0x3F, 0x40, 0}));
}

// What the display shows: a 6-bit DAC's low 6 bits widened ((v AND 63) x 255 + 31) / 63, an
// 8-bit DAC's values as they are; the whole palette as each entry on its own.
TEST_F(MachineTest, ShownColoursWidenSixBitComponentsAndKeepEightBitOnes) {
  m_.Out(kPortDacWriteIndex, 0);
  for (int i = 0; i < 768; ++i) m_.Out(kPortDacData, static_cast<uint8_t>(i * 5));
  EXPECT_EQ(m_.ShownColour(0), (std::array<uint8_t, 3>{0, 20, 40}));
  EXPECT_EQ(m_.ShownColour(4), (std::array<uint8_t, 3>{243, 4, 24}));  // 60, 65 (1), 70 (6)
  for (const int bits : {6, 8}) {
    ASSERT_TRUE(m_.SetDacWidth(bits));
    const DacPalette all = m_.ShownColours();
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(all[static_cast<size_t>(i)], m_.ShownColour(static_cast<uint8_t>(i)))
          << bits << " bits, entry " << i;
    }
    if (bits == 8) {
      EXPECT_EQ(all, m_.Dac());
    }
  }
}

TEST_F(MachineTest, ModeSetsClearTheirMemoryAsAPcDoes) {
  m_.FrameBuffer()[100] = 7;
  m_.SetTextCell(true, 2079, 0x1E41);  // the hidden row behind the page too
  m_.SetTextCell(true, 5000, 0x1E41);
  m_.cursor_column = 10;
  m_.cursor_row = 5;

  m_.SetVideoMode(kModeGraphics320x200);
  EXPECT_EQ(m_.VideoMode(), kModeGraphics320x200);
  for (const uint8_t byte : m_.Segment(kSegmentVga)) ASSERT_EQ(byte, 0);

  m_.SetVideoMode(kModeText80x25);
  EXPECT_EQ(m_.VideoMode(), kModeText80x25);
  for (int i = 0; i < static_cast<int>(kTextMemoryBytes / 2); ++i) {
    ASSERT_EQ(m_.TextCell(true, i), 0x0720) << "cell " << i;
  }
  EXPECT_EQ(m_.cursor_column, 0);
  EXPECT_EQ(m_.cursor_row, 0);
}

// The generated tables against entries as every VGA BIOS has them.
TEST(VgaBiosPalettes, HoldTheKnownEntries) {
  struct Entry {
    size_t index;
    std::array<uint8_t, 3> colour;
  };
  const DacPalette& palette = VgaDefaultPalette();
  for (const Entry& entry : std::initializer_list<Entry>{
           {0, {0, 0, 0}},       {1, {0, 0, 42}},      {6, {42, 21, 0}},     {7, {42, 42, 42}},
           {8, {21, 21, 21}},    {14, {63, 63, 21}},   {15, {63, 63, 63}},   {16, {0, 0, 0}},
           {17, {5, 5, 5}},      {23, {24, 24, 24}},   {31, {63, 63, 63}},   {32, {0, 0, 63}},
           {36, {63, 0, 63}},    {40, {63, 0, 0}},     {42, {63, 31, 0}},    {48, {0, 63, 0}},
           {55, {0, 16, 63}},    {56, {31, 31, 63}},   {80, {45, 45, 63}},   {103, {45, 49, 63}},
           {104, {0, 0, 28}},    {128, {14, 14, 28}},  {152, {20, 20, 28}},  {176, {0, 0, 16}},
           {200, {8, 8, 16}},    {224, {11, 11, 16}},  {247, {11, 12, 16}},  {248, {0, 0, 0}},
           {255, {0, 0, 0}}}) {
    EXPECT_EQ(palette[entry.index], entry.colour) << "entry " << entry.index;
  }
  const auto& text = VgaTextPalette();
  EXPECT_EQ(text[0x14], (std::array<uint8_t, 3>{42, 21, 0}));  // brown
  EXPECT_EQ(text[0x38], (std::array<uint8_t, 3>{21, 21, 21}));
  EXPECT_EQ(text[0x3F], (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(text[0x06], (std::array<uint8_t, 3>{42, 42, 0}));
}

// Mode 13h (and a VESA 256-colour mode) loads all 256 entries, mode 03h the first 64; an 8-bit
// DAC then shows what the 6-bit one showed.
TEST_F(MachineTest, ModeSetsLoadTheBiosPalette) {
  const auto scribble = [this] {
    m_.Out(kPortDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) m_.Out(kPortDacData, 7);
  };
  scribble();
  const uint32_t writes = m_.dac_writes();
  m_.SetVideoMode(kModeGraphics320x200 | 0x80);  // memory kept, the palette loaded all the same
  EXPECT_EQ(m_.Dac(), VgaDefaultPalette());
  EXPECT_NE(m_.dac_writes(), writes);

  scribble();
  m_.SetVideoMode(kModeText80x25);
  for (size_t i = 0; i < 256; ++i) {
    const std::array<uint8_t, 3> kept{7, 7, 7};
    ASSERT_EQ(m_.Dac()[i], i < kEgaPaletteEntries ? VgaTextPalette()[i] : kept) << "entry " << i;
  }

  scribble();
  ASSERT_TRUE(m_.SetLinearMode(640, 480));
  EXPECT_EQ(m_.Dac(), VgaDefaultPalette());
  const DacPalette shown = m_.ShownColours();
  ASSERT_TRUE(m_.SetDacWidth(8));
  EXPECT_EQ(m_.ShownColours(), shown);
}

TEST_F(MachineTest, TextCellsAreCharacterThenAttributeInEachBuffer) {
  m_.SetTextCell(true, 3, 0x4E41);
  m_.SetTextCell(false, 3, 0x0742);
  EXPECT_EQ(m_.Segment(kSegmentColourText)[6], 0x41);
  EXPECT_EQ(m_.Segment(kSegmentColourText)[7], 0x4E);
  EXPECT_EQ(m_.Segment(kSegmentMonoText)[6], 0x42);
  EXPECT_EQ(m_.TextCell(false, 3), 0x0742);
}

TEST_F(MachineTest, DisplayCombinationCode) {
  EXPECT_EQ(m_.ReadDisplayCombination(0x10), kDisplayVgaColour);
  m_.SetDisplayCode(0x07);  // VGA with a monochrome analog display
  EXPECT_EQ(m_.ReadDisplayCombination(0x10), 0x07);
  m_.SetDisplayCode(std::nullopt);  // a BIOS that does not know the function
  EXPECT_EQ(m_.ReadDisplayCombination(0x10), 0x10);
}

TEST_F(MachineTest, FlagsBits12To15TellTheProcessor) {
  struct Case {
    Cpu cpu;
    uint16_t written;
    uint16_t read;
  };
  const Case cases[] = {
      {Cpu::Intel286OrLater, 0x0246, 0x0246},  // shown as written
      {Cpu::Intel286OrLater, 0x7202, 0x7202},
      {Cpu::Intel8086, 0x0246, 0xF246},        // bits 12-15 always set
      {Cpu::Intel8086, 0x0000, 0xF002},        // bit 1 is always set
  };
  for (const Case& c : cases) {
    m_.SetCpu(c.cpu);
    m_.WriteFlags(c.written);
    EXPECT_EQ(m_.ReadFlags(), c.read) << std::hex << c.written;
  }
}

TEST_F(MachineTest, InterruptMaskKeepsTheHostWaiting) {
  int turns = 0;
  pc_.host().on_turn = [&](Machine&, TurnReason) { ++turns; };
  m_.MaskInterrupts();
  m_.Service(TurnReason::TimerRead);
  EXPECT_TRUE(m_.InterruptsMasked());
  EXPECT_EQ(turns, 0);
  m_.UnmaskInterrupts();
  m_.Service(TurnReason::TimerRead);
  EXPECT_EQ(turns, 1);
}

TEST_F(MachineTest, HeapAccountsForTheBlock) {
  EXPECT_EQ(m_.HeapFree(), kDefaultHeapFree);
  uint8_t* block = m_.HeapTake(65528);
  ASSERT_NE(block, nullptr);
  block[65527] = 1;  // the whole block is memory of its own
  EXPECT_EQ(m_.HeapFree(), kDefaultHeapFree - 65528);
  EXPECT_EQ(m_.blocks_taken(), 1);
  m_.HeapGiveBack(block, 65528);
  EXPECT_EQ(m_.HeapFree(), kDefaultHeapFree);
  EXPECT_EQ(m_.blocks_taken(), 0);

  m_.SetHeapFree(65527);
  EXPECT_EQ(m_.HeapTake(65528), nullptr);
  EXPECT_EQ(m_.HeapFree(), 65527);
  m_.SetHeapFree(65528);
  block = m_.HeapTake(65528);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(m_.HeapFree(), 0);
  m_.HeapGiveBack(block, 65528);
}

TEST_F(MachineTest, KeyboardBufferHoldsFifteenKeysInOrder) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(m_.PushKey({static_cast<uint8_t>('a' + i), 0}));
  EXPECT_FALSE(m_.PushKey({'z', 0}));
  EXPECT_EQ(m_.PopKey().character, 'a');
  EXPECT_EQ(m_.PeekKey().character, 'b');
  m_.ClearKeys();
  EXPECT_FALSE(m_.KeyAvailable());
}

// --- Timer channel 0 and the BIOS tick count ---------------------------------------------------

class TimerTest : public MachineTest {
 protected:
  void SetUp() override {
    m_.SetTickCount(1000);
    m_.Out(kPortPitCommand, 0x34);  // channel 0, low then high byte, mode 2
    m_.Out(kPortPitChannel0, 0x00);
    m_.Out(kPortPitChannel0, 0x00);  // reload 0: 65,536
    programmed_at_ = pc_.clock().Now();
  }
  // Latches the count and reads it as the frame clock does: low byte, then high byte.
  uint16_t LatchedCount() {
    m_.Out(kPortPitCommand, 0x00);
    const uint8_t low = m_.In(kPortPitChannel0);
    const uint8_t high = m_.In(kPortPitChannel0);
    return static_cast<uint16_t>(low | (high << 8));
  }
  void At(uint64_t clocks_since_programmed) {
    const uint64_t target = programmed_at_ + clocks_since_programmed;
    pc_.clock().Advance(target - pc_.clock().Now());
  }
  uint64_t programmed_at_ = 0;
};

TEST_F(TimerTest, ProgrammedAsMode2WithFullReload) {
  EXPECT_EQ(m_.timer_mode(), 2);
  EXPECT_EQ(m_.timer_reload(), 65536u);
}

// The high byte h of the latched count gives the fraction f = (256 - h) mod 256 of the tick.
TEST_F(TimerTest, HighByteFractionOverOneTickPeriod) {
  struct Case {
    uint64_t elapsed;  // input clocks since the period began
    uint16_t count;    // latched count (65,536 reads as 0)
    uint8_t fraction;
    uint32_t ticks;
  };
  const Case cases[] = {
      {0, 0, 0, 1000},          // at the reload
      {1, 65535, 1, 1000},      // 65,535 ..
      {256, 65280, 1, 1000},    // .. down to 65,280
      {257, 65279, 2, 1000},
      {512, 65024, 2, 1000},
      {32768, 32768, 128, 1000},  // halfway
      {65024, 512, 254, 1000},
      {65025, 511, 255, 1000},  // 511 ..
      {65280, 256, 255, 1000},  // .. down to 256
      {65281, 255, 0, 1000},    // the last 255 input clocks read 0
      {65535, 1, 0, 1000},
      {65536, 0, 0, 1001},      // the next tick has been counted
      {65537, 65535, 1, 1001},
  };
  for (const Case& c : cases) {
    At(c.elapsed);
    const uint32_t ticks = m_.ReadTickCount();
    const uint16_t count = LatchedCount();
    const auto high = static_cast<uint8_t>(count >> 8);
    EXPECT_EQ(count, c.count) << "after " << c.elapsed;
    EXPECT_EQ(static_cast<uint8_t>(256 - high), c.fraction) << "after " << c.elapsed;
    EXPECT_EQ(ticks, c.ticks) << "after " << c.elapsed;
  }
}

TEST_F(TimerTest, LatchHoldsTheCountUntilBothBytesAreRead) {
  At(1000);
  m_.Out(kPortPitCommand, 0x00);
  At(5000);
  m_.Out(kPortPitCommand, 0x00);  // a second latch before the read changes nothing
  const uint8_t low = m_.In(kPortPitChannel0);
  const uint8_t high = m_.In(kPortPitChannel0);
  EXPECT_EQ(low | (high << 8), 65536 - 1000);
  EXPECT_EQ(LatchedCount(), 65536 - 5000);  // released: the next latch takes the count anew
}

TEST_F(TimerTest, TickCountFollowsPeriodsAndWrapsAtMidnight) {
  At(10 * 65536 + 5);
  EXPECT_EQ(m_.ReadTickCount(), 1010u);
  m_.SetTickCount(kTicksPerDay - 1);
  At(11 * 65536);
  EXPECT_EQ(m_.ReadTickCount(), 0u);  // 1800B0h ticks make a day
}

TEST_F(TimerTest, ReprogrammingStartsAFreshPeriodAndKeepsTheTickCount) {
  At(3 * 65536 + 40000);
  m_.Out(kPortPitCommand, 0x34);
  m_.Out(kPortPitChannel0, 0x00);
  m_.Out(kPortPitChannel0, 0x00);
  EXPECT_EQ(LatchedCount(), 0);  // at the reload
  EXPECT_EQ(m_.ReadTickCount(), 1003u);
  pc_.clock().Advance(300);
  EXPECT_EQ(LatchedCount(), 65536 - 300);
}

TEST_F(MachineTest, VirtualClockMovesOnEveryLatchAndTickRead) {
  pc_.clock().set_clocks_per_poll(64);
  const uint64_t before = pc_.clock().Now();
  m_.Out(kPortPitCommand, 0x00);
  m_.ReadTickCount();
  EXPECT_EQ(pc_.clock().Now(), before + 128);
}

TEST_F(MachineTest, WaitLetsItsLengthPass) {
  const uint64_t before = pc_.clock().Now();
  m_.Wait(ClocksFromMs(100));
  EXPECT_EQ(pc_.clock().Now() - before, ClocksFromMs(100));
}

}  // namespace
}  // namespace platform
