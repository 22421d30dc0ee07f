/*
 * Checks how the text screen folds row by row into its middle and how the buffer to work in is
 * found. The tests fill text memory with cells that encode their own position, run one pass or the
 * whole collapse on a headless machine, and compute from the position where each row must have
 * ended up. ColourBufferActive is state shared with the code under test: a single CollapsePass
 * needs it set beforehand, while CollapseScreen leaves it matching the buffer the console writes
 * to.
 */
#include "textui/collapse.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/console.h"
#include "platform/hosts/headless/headless_host.h"
#include "tests/textui/text_screen.h"
#include "textui/builtin_screens.h"
#include "textui/crunched_screen.h"

namespace {

using platform::Pc;
using text_screen::Index;

// The 25 visible rows plus row 25, cells 2000 to 2079, which also takes part in the fold.
constexpr int kRowsWithHidden = 26;

// A cell that tells its row and column apart from every other.
uint16_t Marked(int row, int column, uint8_t salt = 0) {
  // The high byte is row + 1 + salt, the low byte 0x20 + column: row 25, column 5 gives 0x1A25, or
  // 0x4225 with salt 40. Salts 0 and 40 give high bytes 1 to 26 and 41 to 66, so two buffers
  // filled with them share no value.
  return static_cast<uint16_t>(((row + 1 + salt) << 8) | (0x20 + column));
}

void FillRows(bool colour, uint8_t salt) {
  for (int row = 0; row < kRowsWithHidden; ++row) {
    for (int c = 0; c < 80; ++c) Pc().SetTextCell(colour, Index(row, c), Marked(row, c, salt));
  }
}

std::array<uint16_t, 80> Row(int row, bool colour = true) {
  std::array<uint16_t, 80> cells{};
  for (int c = 0; c < 80; ++c) cells[c] = Pc().TextCell(colour, Index(row, c));
  return cells;
}

std::array<uint16_t, 80> BlankRow() {
  std::array<uint16_t, 80> cells{};
  cells.fill(textui::kBlankCell);
  return cells;
}

class CollapseTest : public ::testing::Test {
 protected:
  // The flag outlives a test, so it is reset here; a later 1 then proves that the code under test
  // set it.
  void SetUp() override { textui::ColourBufferActive = 0; }
  platform::HeadlessPc pc_;
};

TEST_F(CollapseTest, OnePassFoldsTheRowsTowardsTheMiddle) {
  FillRows(true, 0);
  textui::ColourBufferActive = 1;
  textui::CollapsePass();
  struct Span {
    int first_row, last_row;
    bool blank;
    int from_offset;  // the row before the pass = row + from_offset
  };
  // Rows 0 to 11 move down one and rows 14 to 25 move up one, overwriting the old rows 12 and 13.
  // Row 24 takes the hidden row's content, and the two outer rows are blanked.
  const Span table[] = {
      {0, 0, true, 0}, {1, 12, false, -1}, {13, 23, false, +1}, {24, 24, false, +1},
      {25, 25, true, 0},
  };
  for (const Span& span : table) {
    for (int row = span.first_row; row <= span.last_row; ++row) {
      for (int c = 0; c < 80; ++c) {
        const uint16_t expected =
            span.blank ? textui::kBlankCell : Marked(row + span.from_offset, c);
        ASSERT_EQ(Pc().TextCell(true, Index(row, c)), expected) << "row " << row << " col " << c;
      }
    }
  }
}

TEST_F(CollapseTest, MenuScreenFoldsIntoRowThirteenHoldingTheHiddenRow) {
  console::SetTextAttr(0x07);
  console::ClearScreen();
  textui::Uncrunch(textui::MenuScreen, Pc().Segment(platform::kSegmentColourText));
  // Twelve passes bring row 25 up to row 13 (25 - 12), so these marks must be what is left there.
  for (int c = 0; c < 80; ++c) Pc().SetTextCell(true, 2000 + c, Marked(25, c));
  console::GotoXY(25, 10);

  textui::CollapseScreen();
  EXPECT_EQ(textui::ColourBufferActive, 1);
  for (int row = 0; row < 25; ++row) {
    if (row == 13) continue;
    EXPECT_EQ(Row(row), BlankRow()) << "row " << row;  // row 12, the former top row, was wiped
  }
  for (int c = 0; c < 80; ++c) ASSERT_EQ(text_screen::Cell(13, c), Marked(25, c));
  EXPECT_EQ(Row(25), BlankRow());

  // From the second call on, the hidden row is blank and so row 13 ends blank too.
  textui::CollapseScreen();
  for (int row = 0; row < kRowsWithHidden; ++row) EXPECT_EQ(Row(row), BlankRow()) << row;
}

TEST_F(CollapseTest, PassesRunAtOnceAndTheWipeClosesFromBothEnds) {
  FillRows(true, 0);
  console::GotoXY(40, 20);
  std::vector<std::array<uint16_t, 80>> middle_rows;  // row 12 at every change seen by the host
  bool first_turn = true;
  pc_.host().on_turn = [&](platform::Machine&, platform::TurnReason) {
    if (first_turn) {
      first_turn = false;
      // The host's first turn comes after all twelve passes.
      for (int row = 0; row < kRowsWithHidden; ++row) {
        if (row == 12 || row == 13) continue;
        EXPECT_EQ(Row(row), BlankRow()) << "row " << row;
      }
    }
    // Stores the row only when it differs from the last one stored, so host turns without a change
    // add nothing.
    if (middle_rows.empty() || middle_rows.back() != Row(12)) middle_rows.push_back(Row(12));
  };
  const uint64_t start = pc_.clock().Now();
  textui::CollapseScreen();
  const uint64_t elapsed = pc_.clock().Now() - start;
  // The handler refers to locals of this test, while `pc_` lives on until the fixture is
  // destroyed.
  pc_.host().on_turn = nullptr;

  // The untouched row plus one picture for each of the 40 steps.
  ASSERT_EQ(middle_rows.size(), 41u);
  for (int step = 0; step <= 40; ++step) {
    for (int c = 0; c < 80; ++c) {
      // Each step blanks one more column at either end: step 1 takes columns 0 and 79, step 40 the
      // last two, 39 and 40.
      const bool wiped = c < step || c > 79 - step;
      ASSERT_EQ(middle_rows[step][c], wiped ? textui::kBlankCell : Marked(0, c))
          << "step " << step << ", column " << c;
    }
  }
  EXPECT_EQ(elapsed, platform::ClocksFromMs(100) + 40 * platform::ClocksFromMs(10));
}

TEST_F(CollapseTest, CursorAndAttributeStayAsTheyWere) {
  FillRows(true, 0);
  console::GotoXY(17, 9);
  console::SetTextAttr(0x5C);
  textui::CollapseScreen();
  EXPECT_EQ(console::WhereX(), 17);
  EXPECT_EQ(console::WhereY(), 9);
  EXPECT_EQ(console::TextAttr(), 0x5C);
}

TEST_F(CollapseTest, ProbeFindsTheConsolesBufferAndLeavesNoTrace) {
  struct Case {
    bool console_mono;
    uint16_t colour_cell, mono_cell;  // in the probe cell before the probe
    uint8_t expected;
  };
  const Case cases[] = {
      {false, 0x1F62, 0x7063, 1},
      {true, 0x1F62, 0x7063, 0},
      // Both show "A" after the probe: the monochrome buffer is asked first.
      {false, 0x1F62, 0x0741, 0},
      {true, 0x0741, 0x7063, 0},
  };
  for (const Case& c : cases) {
    console::UseMonochromeBuffer(c.console_mono);
    console::GotoXY(30, 4);
    console::SetTextAttr(0x2A);
    // The cursor counts from 1 and Index from 0, so column 30, row 4 is the cell at row 3, column
    // 29.
    const int probe = Index(3, 29);
    Pc().SetTextCell(true, probe, c.colour_cell);
    Pc().SetTextCell(false, probe, c.mono_cell);
    EXPECT_EQ(textui::DetectTextBuffer(), c.expected);
    EXPECT_EQ(Pc().TextCell(true, probe), c.colour_cell);
    EXPECT_EQ(Pc().TextCell(false, probe), c.mono_cell);
    EXPECT_EQ(console::WhereX(), 30);
    EXPECT_EQ(console::WhereY(), 4);
    EXPECT_EQ(console::TextAttr(), 0x2A);
  }
}

TEST_F(CollapseTest, WorksOnlyInTheBufferTheConsoleWritesTo) {
  for (const bool mono : {true, false}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    console::UseMonochromeBuffer(mono);
    FillRows(true, 0);
    // The salt differs from the colour buffer's, so a cell copied from one buffer to the other
    // would be noticed.
    FillRows(false, 40);
    console::GotoXY(1, 1);
    textui::CollapseScreen();
    EXPECT_EQ(textui::ColourBufferActive, mono ? 0 : 1);
    const bool other = mono;  // the colour buffer when the console is monochrome
    for (int row = 0; row < kRowsWithHidden; ++row) {
      for (int c = 0; c < 80; ++c) {
        // The buffer the console does not write to must keep its own fill in all 26 rows.
        ASSERT_EQ(Pc().TextCell(other, Index(row, c)), Marked(row, c, mono ? 0 : 40));
      }
    }
    EXPECT_EQ(Row(12, !mono), BlankRow());
    EXPECT_EQ(Row(0, !mono), BlankRow());
    EXPECT_EQ(Pc().TextCell(!mono, Index(13, 5)), Marked(25, 5, mono ? 40 : 0));
  }
}

}  // namespace
