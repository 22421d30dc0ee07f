// The text console: writing and control characters, scrolling, attributes, the start-up rule,
// line input, keys and Ctrl-Break.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/headless/headless_host.h"

namespace {

using platform::HeadlessPc;
using platform::KeyPress;
using platform::Machine;

// The characters of a 1-based row of the console's buffer, trailing blanks dropped.
std::string RowTextOf(const Machine& m, int row) {
  // The first argument of TextCell picks the colour buffer, hence the negated monochrome flag. A
  // cell holds the attribute in its high byte and the character in its low byte, so the cast to
  // char keeps just the character.
  std::string text;
  for (int column = 0; column < 80; ++column) {
    text.push_back(static_cast<char>(m.TextCell(!m.console.monochrome, (row - 1) * 80 + column)));
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The console functions take no machine argument. Tests that build a HeadlessPc of their own in a
// loop expect the calls to reach that newer one, so they check it and not pc_ or m_.
class ConsoleTest : public ::testing::Test {
 protected:
  // Cell at 1-based column and row of the buffer the console writes to.
  uint16_t CellAt(int column, int row) const {
    // Both coordinates become 0-based: column 80 of row 25 is cell 24 * 80 + 79 = 1999, the last
    // visible one.
    return m_.TextCell(!m_.console.monochrome, (row - 1) * 80 + (column - 1));
  }
  std::string RowText(int row) const { return RowTextOf(m_, row); }
  // Every visible row holds its own letter, the hidden row 'h'.
  void FillRows() {
    // The letter tells where a row came from after a scroll: 1-based row 1 holds 'a' and row 25
    // holds 'y'.
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        m_.SetTextCell(true, row * 80 + column, static_cast<uint16_t>(0x0700 | ('a' + row)));
      }
    }
    // The 25 visible rows take cells 0-1999, so the hidden row starts right behind them, where a
    // scroll or clear that ran one row too far would touch it.
    for (int i = 2000; i < 2080; ++i) m_.SetTextCell(true, i, 0x0768);
  }

  HeadlessPc pc_;
  // Bound to pc_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  Machine& m_ = pc_.machine();
};

TEST_F(ConsoleTest, WriteMovesTheCursorAsADosConsole) {
  // The cursor starts at column and row and must end at end_column and end_row; writes tells
  // whether the character itself must show up in a cell.
  struct Case {
    const char* what;
    int column, row;
    uint8_t character;
    int end_column, end_row;
    bool writes;
  };
  const Case cases[] = {
      {"letter", 1, 1, 'A', 2, 1, true},
      {"letter in column 80 wraps", 80, 1, 'A', 1, 2, true},
      {"carriage return", 40, 3, 0x0D, 1, 3, false},
      {"line feed", 40, 3, 0x0A, 40, 4, false},
      {"backspace", 40, 3, 0x08, 39, 3, false},
      {"backspace in column 1", 1, 3, 0x08, 1, 3, false},
      {"bell", 40, 3, 0x07, 40, 3, false},
      {"last cell of the screen scrolls", 80, 25, 'A', 1, 25, true},
  };
  for (const Case& c : cases) {
    // Set before the clear, so that the blanks carry 0x1E too and a control character that stores
    // nothing leaves 0x1E20 behind.
    console::SetTextAttr(0x1E);
    console::ClearScreen();
    console::GotoXY(c.column, c.row);
    console::Write(c.character);
    EXPECT_EQ(console::WhereX(), c.end_column) << c.what;
    EXPECT_EQ(console::WhereY(), c.end_row) << c.what;
    // After the scroll the letter sits one row higher.
    const int written_row = c.row == 25 && c.end_row == 25 && c.writes ? 24 : c.row;
    const uint16_t expected = 0x1E00 | (c.writes ? c.character : ' ');
    EXPECT_EQ(CellAt(c.column, written_row), expected) << c.what;
  }
}

TEST_F(ConsoleTest, LongTextWrapsAndLineEndIsCarriageReturnLineFeed) {
  console::ClearScreen();
  // From the home position 80 characters fill row 1 and five go on to row 2, which leaves the
  // cursor in column 6.
  console::Write(std::string(85, 'x'));
  EXPECT_EQ(console::WhereX(), 6);
  EXPECT_EQ(console::WhereY(), 2);
  console::WriteLine("ab");
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 3);
  EXPECT_EQ(RowText(2), "xxxxxab");
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsTheVisibleRowsOnly) {
  FillRows();
  console::SetTextAttr(0x4F);
  // A column other than 1 shows that the line feed keeps the column even when it scrolls.
  console::GotoXY(7, 25);
  console::Write(uint8_t{0x0A});
  EXPECT_EQ(console::WhereX(), 7);
  EXPECT_EQ(console::WhereY(), 25);
  for (int row = 1; row <= 24; ++row) {
    // Row r now holds what row r + 1 held, so row 1 shows 'b' and row 24 shows 'y'. The attribute
    // 0x07 moves along with the letter; the current 0x4F colours the new bottom row alone.
    ASSERT_EQ(CellAt(1, row), 0x0700 | ('a' + row)) << "row " << row;
  }
  for (int column = 1; column <= 80; ++column) ASSERT_EQ(CellAt(column, 25), 0x4F20);
  for (int i = 2000; i < 2080; ++i) ASSERT_EQ(m_.TextCell(true, i), 0x0768);
}

TEST_F(ConsoleTest, ClearScreenBlanksInTheCurrentAttributeAndHomesTheCursor) {
  FillRows();
  console::GotoXY(30, 12);
  console::SetTextAttr(0x2A);
  console::ClearScreen();
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(m_.TextCell(true, i), 0x2A20) << "cell " << i;
  EXPECT_EQ(m_.TextCell(true, 2000), 0x0768);  // the hidden row is not the console's
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 1);
}

TEST_F(ConsoleTest, GotoXYIgnoresPositionsOffTheScreen) {
  console::GotoXY(80, 25);
  // The machine counts the cursor from 0 and the console from 1, so the corner 80,25 is stored as
  // 79,24.
  EXPECT_EQ(m_.cursor_column, 79);
  EXPECT_EQ(m_.cursor_row, 24);
  const std::pair<int, int> off_screen[] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}};
  for (const auto& [column, row] : off_screen) {
    // A known valid position first, so that a wrong move in one case cannot carry over into the
    // next.
    console::GotoXY(10, 5);
    console::GotoXY(column, row);
    EXPECT_EQ(console::WhereX(), 10) << column << "," << row;
    EXPECT_EQ(console::WhereY(), 5) << column << "," << row;
  }
}

TEST_F(ConsoleTest, AttributeOperations) {
  struct Case {
    uint8_t before;
    bool foreground;
    uint8_t colour;
    uint8_t after;
  };
  // The foreground is bits 0-3, the background bits 4-6 and blink bit 7. Setting the foreground
  // keeps just the background: 0xCF & 0x70 is 0x40, and with 0x0E that makes 0x4E. Setting the
  // background keeps the rest: 0x8F with colour 3 becomes 0xBF.
  const Case cases[] = {
      {0x07, true, 14, 0x0E},
      {0xCF, true, 0x0E, 0x4E},  // blink cleared, background kept
      {0x4E, true, 0, 0x40},
      {0x8F, false, 3, 0xBF},    // blink and foreground kept
      {0x1E, false, 0, 0x0E},
      {0x07, false, 9, 0x17},    // only the low three bits of the background count
  };
  for (const Case& c : cases) {
    console::SetTextAttr(c.before);
    if (c.foreground) {
      console::SetForeground(c.colour);
    } else {
      console::SetBackground(c.colour);
    }
    EXPECT_EQ(console::TextAttr(), c.after)
        << std::hex << int{c.before} << (c.foreground ? " fg " : " bg ") << int{c.colour};
  }
}

TEST_F(ConsoleTest, StartTakesTheAttributeUnderTheCursorWithoutBlink) {
  m_.cursor_column = 4;
  m_.cursor_row = 2;
  // Attribute 0x9E is 0x1E with the blink bit 0x80 set; Start has to drop that bit.
  m_.SetTextCell(true, 2 * 80 + 4, 0x9E41);
  console::Start();
  EXPECT_EQ(console::TextAttr(), 0x1E);
  EXPECT_EQ(m_.VideoMode(), platform::kModeText80x25);
}

TEST_F(ConsoleTest, StartLeavesTextModesAndSetsOthersTo03h) {
  struct Case {
    uint8_t mode;
    uint8_t after;
  };
  const Case cases[] = {{0x00, 0x00}, {0x01, 0x01}, {0x02, 0x02}, {0x03, 0x03},
                        {0x07, 0x07}, {0x04, 0x03}, {0x13, 0x03}};
  for (const Case& c : cases) {
    HeadlessPc pc;
    pc.machine().SetVideoMode(c.mode);
    pc.machine().cursor_column = 3;
    // This goes into the colour buffer, after the mode set that would have cleared it. In mode 07h
    // the console uses the monochrome buffer, so Start does not see this 0x30 and 0x07 is
    // expected.
    pc.machine().SetTextCell(true, 3, 0x3041);
    console::Start();
    EXPECT_EQ(pc.machine().VideoMode(), c.after) << std::hex << int{c.mode};
    // A mode set clears the text page, so only a kept text mode keeps the attribute.
    EXPECT_EQ(console::TextAttr(), c.after == c.mode && c.mode != 0x07 ? 0x30 : 0x07);
    EXPECT_EQ(console::UsesMonochromeBuffer(), c.mode == 0x07);
  }
}

TEST_F(ConsoleTest, MonochromeBufferTakesTheWritesAndTheColourBufferIsUntouched) {
  console::UseMonochromeBuffer(true);
  console::SetTextAttr(0x70);
  console::Write("Hi");
  EXPECT_EQ(m_.TextCell(false, 0), 0x7048);
  EXPECT_EQ(m_.TextCell(false, 1), 0x7069);
  EXPECT_EQ(m_.TextCell(true, 0), 0x0720);
  console::UseMonochromeBuffer(false);
  EXPECT_FALSE(console::UsesMonochromeBuffer());
}

// The probe the collapse transition uses to find the buffer: "A" lands in the cell under the
// cursor, and the backspace brings the cursor back.
TEST_F(ConsoleTest, LetterThenBackspaceLandsInTheProbeCellAndReturns) {
  // A fresh machine for each buffer, so that the buffer not in use must still hold the blank
  // 0x0720 at the probe cell.
  for (const bool mono : {false, true}) {
    HeadlessPc pc;
    console::UseMonochromeBuffer(mono);
    console::SetTextAttr(0x1F);
    console::GotoXY(10, 5);
    console::Write("A\b");
    EXPECT_EQ(console::WhereX(), 10);
    EXPECT_EQ(console::WhereY(), 5);
    EXPECT_EQ(pc.machine().TextCell(!mono, 4 * 80 + 9), 0x1F41);
    EXPECT_EQ(pc.machine().TextCell(mono, 4 * 80 + 9), 0x0720);
  }
}

TEST_F(ConsoleTest, UpCaseChangesOnlyLowerCaseAsciiLetters) {
  // The backquote and the brace are the direct neighbours of 'a' and 'z', so a range that is off
  // by one fails here.
  const std::pair<uint8_t, uint8_t> cases[] = {
      {'a', 'A'}, {'m', 'M'}, {'z', 'Z'}, {'A', 'A'}, {'`', '`'},
      {'{', '{'}, {'1', '1'}, {0x84, 0x84}, {0x00, 0x00},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(console::UpCase(in), out) << int{in};
}

TEST_F(ConsoleTest, DelayLetsTheTimePassOnTheVirtualClock) {
  const uint64_t before = pc_.clock().Now();
  console::DelayMs(100);
  EXPECT_EQ(pc_.clock().Now() - before, platform::ClocksFromMs(100));
}

// --- Line input ------------------------------------------------------------------------------

TEST_F(ConsoleTest, ReadLineKeepsTheFirstCharactersAndHonoursBackspace) {
  struct Case {
    const char* typed;
    size_t max_length;
    const char* line;
    const char* echo;
  };
  // Backspace also counts characters beyond the limit: ten typed less three leaves "abcdefg".
  // Taking three off the eight kept ones would give "abcde", which no longer matches the screen.
  const Case cases[] = {
      {"abc\r", 8, "abc", "abc"},
      {"abcdefghij\r", 8, "abcdefgh", "abcdefghij"},  // all echoed, the rest dropped
      {"abc\b\bxy\r", 8, "axy", "axy"},
      {"\b\bab\r", 8, "ab", "ab"},                    // nothing to take back
      {"abcdefghij\b\b\b\r", 8, "abcdefg", "abcdefg"},
      {"\r", 8, "", ""},
      {"2\r", 1, "2", "2"},
      {"a\x1b\tb\r", 8, "ab", "ab"},                  // control keys have no place in a line
  };
  for (const Case& c : cases) {
    HeadlessPc pc;
    console::GotoXY(1, 3);
    pc.host().Type(c.typed);
    EXPECT_EQ(console::ReadLine(c.max_length), c.line) << c.typed;
    EXPECT_EQ(RowTextOf(pc.machine(), 3), c.echo) << c.typed;
    EXPECT_EQ(console::WhereX(), 1) << c.typed;  // the line end was echoed
    EXPECT_EQ(console::WhereY(), 4) << c.typed;
  }
}

TEST_F(ConsoleTest, ReadLineIgnoresExtendedKeys) {
  pc_.host().Type("a");
  // The scan code 0x48 is also the letter 'H', so a ReadLine that skipped just the leading zero
  // would return "aHb".
  pc_.host().TypeExtended(0x48);  // up arrow
  pc_.host().Type("b\r");
  EXPECT_EQ(console::ReadLine(255), "ab");
  EXPECT_FALSE(console::KeyWaiting());  // no scan code left behind
}

TEST_F(ConsoleTest, ReadLineBackspaceErasesAnEchoThatWrapped) {
  // 'a' and 'b' fill columns 79 and 80 and 'c' wraps to row 3. Taking them back has to cross the
  // row boundary, which a plain backspace written in column 1 does not do.
  console::GotoXY(79, 2);
  pc_.host().Type("abc\b\b\r");
  EXPECT_EQ(console::ReadLine(255), "a");
  EXPECT_EQ(CellAt(79, 2), 0x0761);
  EXPECT_EQ(CellAt(80, 2) & 0xFF, 0x20);
  EXPECT_EQ(CellAt(1, 3) & 0xFF, 0x20);
}

// --- Keys ------------------------------------------------------------------------------------

TEST_F(ConsoleTest, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
  pc_.host().Type("x");
  pc_.host().TypeExtended(0x3B);  // F1
  EXPECT_EQ(console::ReadKey(), 'x');
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_TRUE(console::KeyWaiting());  // the scan code counts as a key
  // The script is empty now: a read that waited would end the run.
  EXPECT_EQ(console::ReadKey(), 0x3B);
  EXPECT_FALSE(console::KeyWaiting());
}

TEST_F(ConsoleTest, KeyWaitingGivesTheHostATurnAndLeavesTheKey) {
  pc_.host().PressAt(0, KeyPress{'q', 0x10});
  // Asked twice, because the first call must not take the key out of the buffer.
  EXPECT_TRUE(console::KeyWaiting());
  EXPECT_TRUE(console::KeyWaiting());
  EXPECT_EQ(console::ReadKey(), 'q');
  EXPECT_FALSE(console::KeyWaiting());
}

TEST_F(ConsoleTest, CtrlBreakAtAKeyReadEmptiesTheBufferAndEndsWith255) {
  struct Case {
    const char* what;
    bool line_input;
    bool before_the_read;
  };
  const Case cases[] = {
      {"ReadKey, break already pressed", false, true},
      {"ReadKey, break while waiting", false, false},
      {"ReadLine, break already pressed", true, true},
      {"ReadLine, break while waiting", true, false},
  };
  for (const Case& c : cases) {
    HeadlessPc pc;
    if (c.before_the_read) {
      // A key is left in the buffer ahead of the break, so that the later KeyAvailable check
      // proves the buffer was emptied.
      pc.machine().PushKey({'k', 0x25});
      pc.machine().SignalBreak();
    } else {
      // The break comes at 500 ms on the virtual clock, when the read is already waiting with no
      // key to take.
      pc.host().BreakAt(platform::ClocksFromMs(500));
    }
    // Stays false when the break ends the program from inside the read, since the lines after the
    // read are then not reached.
    bool returned = false;
    const HeadlessPc::Outcome outcome = pc.Run([&] {
      console::Write("> ");
      if (c.line_input) {
        console::ReadLine(8);
      } else {
        console::ReadKey();
      }
      returned = true;
    });
    EXPECT_FALSE(returned) << c.what;
    EXPECT_EQ(outcome.exit_code, 255) << c.what;
    EXPECT_FALSE(outcome.run_time_error) << c.what;
    EXPECT_EQ(outcome.transcript, "> ^C\n\n") << c.what;  // the cursor ends on the next row
    EXPECT_FALSE(pc.machine().KeyAvailable()) << c.what;
    EXPECT_TRUE(pc.host().shut_down()) << c.what;
  }
}

TEST_F(ConsoleTest, CtrlBreakCountsAsAKeyWaiting) {
  // No key is pushed, so the break alone must make KeyWaiting true. A loop that polls before it
  // reads then goes on to the read, where the break takes effect.
  m_.SignalBreak();
  EXPECT_TRUE(console::KeyWaiting());
}

}  // namespace
