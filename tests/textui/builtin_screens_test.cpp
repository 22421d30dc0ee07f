// The two built-in screens, painted as the player paints them, against their layout tables.
#include "textui/builtin_screens.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/hosts/headless/headless_host.h"
#include "tests/textui/text_screen.h"
#include "textui/crunched_screen.h"

namespace {

constexpr int kCells = 2000;
// A text cell is two bytes, character low and attribute high, so the byte size is halved to count
// cells.
constexpr int kMemoryCells = static_cast<int>(platform::kTextMemoryBytes / 2);
constexpr uint8_t kClearAttr = 0x1E;  // what the clearing leaves: blanks, yellow on blue
constexpr uint16_t kCleared = (kClearAttr << 8) | 0x20;
constexpr uint16_t kBeyond = 0x5A5A;  // the hidden row and the rest of text memory

// Holds the picture a test expects, starting with every cell as the clear leaves it (0x1E20). A
// cell that the layout never mentions must therefore still hold that value, which catches a
// decoder that paints too much.
class ScreenPainter {
 public:
  std::vector<uint16_t> Expected() const { return expected_; }
  // Puts one character and attribute into `count` cells of a row; 0xDC with 0x0F becomes 0x0FDC.
  // The index is not checked, so a run has to stay inside the 2000 visible cells.
  void Put(int row, int column, int count, uint8_t character, uint8_t attribute) {
    for (int c = column; c < column + count; ++c) {
      expected_[text_screen::Index(row, c)] = static_cast<uint16_t>((attribute << 8) | character);
    }
  }
  void Text(int row, int column, std::string_view text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      Put(row, column + static_cast<int>(i), 1, static_cast<uint8_t>(text[i]), attribute);
    }
  }

 private:
  std::vector<uint16_t> expected_ = std::vector<uint16_t>(kCells, kCleared);
};

class BuiltinScreenTest : public ::testing::Test {
 protected:
  // The attribute is set first because the clear fills with it. The cells from 2000 on are marked
  // after the clear and before decoding, so that any write below the visible rows shows up in
  // ExpectScreen.
  void Paint(std::span<const uint8_t> stream) {
    console::SetTextAttr(kClearAttr);
    console::ClearScreen();
    for (int i = kCells; i < kMemoryCells; ++i) platform::Pc().SetTextCell(true, i, kBeyond);
    textui::Uncrunch(stream, platform::Pc().Segment(platform::kSegmentColourText));
  }
  // Compares every visible cell; the variable text (`text_row`, from `text_column`, `length`
  // characters) is taken from the screen and checked on its own.
  void ExpectScreen(ScreenPainter expected_screen, int text_row, int text_column, int length,
                    uint8_t text_attr, std::string& text) {
    // Since the text is read back from the screen, its characters match by construction and the
    // loop below tests only its attribute. The caller has to check the wording itself.
    // `expected_screen` is a copy, so adding the text leaves the caller's painter unchanged.
    text = text_screen::Text(text_row, text_column, length);
    expected_screen.Text(text_row, text_column, text, text_attr);
    const std::vector<uint16_t> expected = expected_screen.Expected();
    for (int i = 0; i < kCells; ++i) {
      ASSERT_EQ(platform::Pc().TextCell(true, i), expected[i])
          << "row " << i / 80 << ", column " << i % 80;
    }
    for (int i = kCells; i < kMemoryCells; ++i) ASSERT_EQ(platform::Pc().TextCell(true, i), kBeyond);
    EXPECT_EQ(console::TextAttr(), kClearAttr);  // the decoder leaves the console alone
    EXPECT_EQ(console::WhereX(), 1);
    EXPECT_EQ(console::WhereY(), 1);
  }
  static void ExpectOwnText(const std::string& text, std::string_view begins) {
    EXPECT_EQ(text.substr(0, begins.size()), begins);
    // The cast matters where char is signed: a character such as 0xDB would be negative and fail
    // the comparison.
    for (const char c : text) EXPECT_GE(static_cast<uint8_t>(c), 0x20) << text;
  }

  platform::HeadlessPc pc_;
};

TEST_F(BuiltinScreenTest, MenuScreenPaintsItsLayout) {
  ASSERT_EQ(textui::MenuScreen.size(), 287u);
  Paint(textui::MenuScreen);

  ScreenPainter screen;
  screen.Put(0, 0, 80, 0xDC, 0x0F);
  screen.Put(1, 0, 2, 0xDB, 0x07);
  // Two blocks, the 75 title characters read below and these three blocks fill the row: 2 + 75 + 3
  // = 80.
  screen.Put(1, 77, 3, 0xDB, 0x07);
  screen.Put(2, 0, 80, 0xDF, 0x08);
  struct Arrow {
    int s, m, k;
  };
  // Lengths of the three variable runs in rows 5 to 14: leading blanks, middle line and last line.
  // Each triple adds up to 67, and the fixed pieces take 10 more cells, giving 77.
  const std::array<Arrow, 10> arrow{{{5, 57, 5}, {18, 45, 4}, {28, 32, 7}, {37, 25, 5},
                                     {46, 15, 6}, {55, 7, 5}, {52, 11, 4}, {46, 15, 6},
                                     {37, 25, 5}, {28, 35, 4}}};
  for (int i = 0; i < 10; ++i) {
    const int row = 5 + i;
    const auto [s, m, k] = arrow[i];
    int column = 0;
    // Appends a run at `column` and moves on, so the calls below must stay in left-to-right order.
    // Blanks are put too: they carry attribute 0x08 and so differ from cleared cells.
    auto put = [&](int count, uint8_t character) {
      screen.Put(row, column, count, character, 0x08);
      column += count;
    };
    put(s, ' ');
    put(1, 0xC4);
    put(1, ' ');
    put(4, 0xC4);
    put(1, ' ');
    put(m, 0xC4);
    put(1, ' ');
    put(k, 0xC4);
    put(1, ' ');
    put(1, 0xC4);
    // Guards the table against a mistyped length. Columns 77 to 79 are not painted and keep the
    // cleared value.
    ASSERT_EQ(column, 77);
  }
  std::string title;
  ExpectScreen(screen, 1, 2, 75, 0x70, title);
  ExpectOwnText(title, "Pelvano v1.20 ");
  EXPECT_EQ(title, textui::kMenuTitle);
}

TEST_F(BuiltinScreenTest, InfoScreenPaintsItsLayout) {
  ASSERT_EQ(textui::InfoScreen.size(), 365u);
  Paint(textui::InfoScreen);

  ScreenPainter screen;
  // Blanks in columns 0 to 24, then a line in two colours over columns 25 to 54; the rest of the
  // row stays cleared.
  const auto rule = [&](int row) {
    screen.Put(row, 0, 25, ' ', 0x0F);
    screen.Put(row, 25, 5, 0xC4, 0x0B);
    screen.Put(row, 30, 25, 0xC4, 0x03);
  };
  screen.Put(0, 0, 25, ' ', 0x03);
  rule(1);
  screen.Put(2, 0, 27, ' ', 0x03);
  rule(3);
  struct Line {
    // Serves both as the length of the blank run and as the column where the text starts.
    int blanks;
    uint8_t blank_attr;
    std::string_view text;
  };
  const Line lines[] = {
      {23, 0x03, "Pelvano is a Simple but Useful FLI"},
      {24, 0x0F, "Player for DOS Based Machines.."},
      {25, 0x0F, "This Fli Player Can run Almost"},
      {23, 0x0F, "Any FLI out there Today, Now with"},
      {23, 0x0F, "a Setup to chose Non-Stop viewing"},
      {24, 0x0F, "or One time viewing, this makes"},
      {24, 0x0F, "this Fli Player one of the Best"},
      {36, 0x0F, "around.."},
  };
  for (int i = 0; i < 8; ++i) {
    screen.Put(4 + i, 0, lines[i].blanks, ' ', lines[i].blank_attr);
    screen.Text(4 + i, lines[i].blanks, lines[i].text, 0x0F);
  }
  rule(12);

  // The notice line is the screen's second piece of own wording; it goes into the expected
  // screen before the title is taken.
  const std::string notice = text_screen::Text(2, 27, 26);
  screen.Text(2, 27, notice, 0x0F);
  std::string title;
  ExpectScreen(screen, 0, 25, 30, 0x0F, title);
  ExpectOwnText(title, "Pelvano v1.20 ");
  ExpectOwnText(notice, "");
  EXPECT_EQ(title, textui::kInfoTitle);
  EXPECT_EQ(notice, textui::kInfoNotice);
}

}  // namespace
