// The text screen and the picture as a terminal shows them after the painters' updates.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "platform/hosts/terminal/half_block_painter.h"
#include "platform/hosts/terminal/text_screen_painter.h"
#include "terminal_screen_model.h"

namespace platform {
namespace {

using testing::kIndexedFlag;
using testing::kRgbFlag;
using testing::TerminalScreenModel;

using TextCells = std::array<uint8_t, kTextColumns * kTextRows * 2>;

// Cells are stored as character, attribute pairs. Filling them with a space in grey on black
// (0x20, 0x07) matters: a zeroed array would hold attribute 0x00, black on black, and the default
// cells would not show as 37 on 40.
TextCells BlankText() {
  TextCells cells{};
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = 0x20;
    cells[i + 1] = 0x07;
  }
  return cells;
}

// The screen is row-major with two bytes a cell, so row 24, column 79 lands at (24 * 80 + 79) * 2
// = 3998, the last pair. Nothing checks the range; callers must pass cells inside 25 x 80.
void SetCell(TextCells& cells, int row, int column, uint8_t character, uint8_t attribute) {
  const size_t at = static_cast<size_t>(row * kTextColumns + column) * 2;
  cells[at] = character;
  cells[at + 1] = attribute;
}

// Bytes go in, escape sequences come out, and the model replays them, so the checks concern what a
// terminal would show and not the exact sequences. In an attribute, bit 7 is blink, bits 4-6 the
// background and bits 0-3 the foreground. PC and ANSI swap the red and blue bits: 0x4C has
// background 4, which is ANSI 1 (41), and foreground 12, which is bright ANSI 1 (91).
TEST(TextScreenPainter, ShowsGlyphsAndPcColours) {
  TextCells cells = BlankText();
  SetCell(cells, 0, 0, 0x01, 0x9E);  // smiley, blinking yellow on blue
  SetCell(cells, 0, 1, 0x00, 0x4C);  // blank; light red on red
  SetCell(cells, 24, 79, 0xB0, 0x17);  // light shade, grey on blue, bottom right
  SetCell(cells, 3, 5, 0x7F, 0x06);  // house, brown
  TextScreenPainter painter(true);
  TerminalScreenModel screen(80, 25);
  std::string out;
  ASSERT_TRUE(painter.Paint(cells, false, {80, 25}, out));
  screen.Feed(out);

  const auto& smiley = screen.At(0, 0);
  EXPECT_EQ(smiley.glyph, U'\u263A');
  EXPECT_EQ(smiley.foreground, 93);  // PC 14 yellow: bright ANSI 3
  EXPECT_EQ(smiley.background, 44);  // PC 1 blue: ANSI 4
  EXPECT_TRUE(smiley.blink);
  EXPECT_EQ(screen.At(0, 1).glyph, U' ');
  EXPECT_EQ(screen.At(0, 1).foreground, 91);
  EXPECT_EQ(screen.At(0, 1).background, 41);
  EXPECT_FALSE(screen.At(0, 1).blink);
  EXPECT_EQ(screen.At(24, 79).glyph, U'\u2591');
  EXPECT_EQ(screen.At(24, 79).background, 44);
  EXPECT_EQ(screen.At(3, 5).glyph, U'\u2302');
  EXPECT_EQ(screen.At(3, 5).foreground, 33);
  EXPECT_EQ(screen.At(10, 10).foreground, 37);
  EXPECT_EQ(screen.At(10, 10).background, 40);
}

// With false, brightness must come as bold plus a code from 30 to 37, not as a code from 90 to 97.
// The dim cell stands right after the bright one because bold stays on until it is switched off; a
// painter that forgot to do so would fail on the B.
TEST(TextScreenPainter, EightColourTerminalsBrightenWithBold) {
  TextCells cells = BlankText();
  SetCell(cells, 0, 0, 'A', 0x0F);
  SetCell(cells, 0, 1, 'B', 0x07);
  TextScreenPainter painter(false);
  TerminalScreenModel screen(80, 25);
  std::string out;
  painter.Paint(cells, false, {80, 25}, out);
  screen.Feed(out);
  EXPECT_EQ(screen.At(0, 0).foreground, 37);
  EXPECT_TRUE(screen.At(0, 0).bold);
  EXPECT_EQ(screen.At(0, 1).foreground, 37);
  EXPECT_FALSE(screen.At(0, 1).bold);
}

TEST(TextScreenPainter, WritesOnlyChangedCellsAndEndsUpLikeAFreshPaint) {
  TextCells cells = BlankText();
  // The pair (i % 25, i * 7 % 80) repeats only after 400 steps, so these are 300 different cells.
  // As 13 is odd, the low byte of i * 13 runs through every one of the 256 attributes.
  for (int i = 0; i < 300; ++i) {
    SetCell(cells, i % 25, (i * 7) % 80, static_cast<uint8_t>('a' + i % 26),
            static_cast<uint8_t>(i * 13));
  }
  TextScreenPainter painter(true);
  TerminalScreenModel screen(80, 25);
  std::string out;
  painter.Paint(cells, false, {80, 25}, out);
  screen.Feed(out);

  // Emptied so that the check below speaks for this call alone.
  out.clear();
  EXPECT_FALSE(painter.Paint(cells, false, {80, 25}, out)) << "nothing changed";
  EXPECT_TRUE(out.empty());

  // A scattered change: three cells, one of them only in its attribute.
  SetCell(cells, 2, 3, 'x', 0x1F);
  SetCell(cells, 2, 9, 'y', 0x1F);
  // Byte 3341 is the attribute of row 20, column 70. Flipping bit 7 changes only blink, so a
  // painter that compared characters alone would miss this cell.
  cells[(20 * 80 + 70) * 2 + 1] ^= 0x80;
  // The model's counter runs on across feeds, so only the difference belongs to the second update.
  const int before = screen.glyphs_written();
  out.clear();
  ASSERT_TRUE(painter.Paint(cells, false, {80, 25}, out));
  screen.Feed(out);
  EXPECT_EQ(screen.glyphs_written() - before, 3);

  // A new painter has no earlier screen to compare with and writes everything, which makes its
  // result the reference. A wrong cursor move or a colour left over in the incremental update
  // would show up as a difference between the two models.
  TextScreenPainter fresh(true);
  TerminalScreenModel expected(80, 25);
  std::string all;
  fresh.Paint(cells, false, {80, 25}, all);
  expected.Feed(all);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto& a = screen.At(row, column);
      const auto& b = expected.At(row, column);
      ASSERT_TRUE(a.glyph == b.glyph && a.foreground == b.foreground &&
                  a.background == b.background && a.blink == b.blink)
          << row << "," << column;
    }
  }
}

// The last two arguments of Paint name the screen cell that goes to the window's top left corner.
// Each marker sits just inside or outside a 60 x 20 window, so an offset wrong by one changes a
// glyph.
TEST(TextScreenPainter, SmallTerminalGetsWhatFitsFromTheCellGiven) {
  TextCells cells = BlankText();
  SetCell(cells, 0, 79, 'R', 0x07);
  SetCell(cells, 24, 0, 'B', 0x07);
  SetCell(cells, 1, 59, 'k', 0x07);
  SetCell(cells, 5, 20, 'T', 0x07);
  SetCell(cells, 24, 79, 'E', 0x07);
  struct Case {
    int first_row, first_column;
    std::array<std::pair<std::pair<int, int>, char32_t>, 2> shown;  // (row, column), glyph
  };
  // From (0, 0), column 59 is the last one shown, and the B of row 24 must not appear on the
  // bottom row. From (5, 20) the window ends at row 5 + 19 = 24 and column 20 + 59 = 79, so the E
  // falls exactly in its corner.
  const Case cases[] = {
      {0, 0, {{{{1, 59}, U'k'}, {{19, 0}, U' '}}}},
      {5, 20, {{{{0, 0}, U'T'}, {{19, 59}, U'E'}}}},
  };
  for (const Case& c : cases) {
    TextScreenPainter painter(true);
    TerminalScreenModel screen(60, 20);
    std::string out;
    painter.Paint(cells, false, {60, 20}, out, 0, 0, c.first_row, c.first_column);
    screen.Feed(out);
    EXPECT_EQ(screen.glyphs_written(), 60 * 20);
    for (const auto& [where, glyph] : c.shown) {
      EXPECT_EQ(screen.At(where.first, where.second).glyph, glyph) << c.first_row;
    }
  }
}

// The first half checks the mapping from attribute to style, the second what is written for it. A
// bright foreground becomes bold whatever the background, a dark foreground on grey becomes
// reverse, and equal colours become hidden.
TEST(TextScreenPainter, WithoutColoursEachCellGetsTheAttributesThatSetItApart) {
  struct Case {
    uint8_t attribute;
    PlainStyle style;
  };
  const Case cases[] = {
      {0x07, {}},                                     // grey on black
      {0x0F, {.bold = true}},                         // white
      {0x1F, {.bold = true}},                         // white on blue: a title
      {0x70, {.reverse = true}},                      // black on grey: a lightbar
      {0x71, {.reverse = true}},                      // blue on grey
      {0x2E, {.bold = true}},                         // yellow on green
      {0x4A, {.bold = true}},                         // light green on red
      {0x87, {.blink = true}},                        // blinking grey
      {0x11, {.reverse = false, .hidden = true}},     // blue on blue
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainStyleOf(StyleOfAttribute(c.attribute, false)), c.style) << int{c.attribute};
  }
  TextCells cells = BlankText();
  SetCell(cells, 0, 0, 'L', 0x70);
  SetCell(cells, 0, 1, 'x', 0x11);
  TextScreenPainter painter(true, true, false);
  std::string out;
  painter.Paint(cells, false, {80, 25}, out);
  // The hidden x is written as a space, and reverse is switched off before it; otherwise the blank
  // would show as a light block.
  EXPECT_NE(out.find("\x1b[0;7mL\x1b[0m "), std::string::npos) << out.substr(0, 40);
  // Only SGR 0 (normal), 1 (bold), 4 (underline), 5 (blink) and 7 (reverse).
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  // A default-constructed iterator marks the end of the matches.
  for (auto at = std::sregex_iterator(out.begin(), out.end(), sgr); at != std::sregex_iterator();
       ++at) {
    // regex_match must cover the whole parameter list, so each code has to be one of the listed
    // single digits: "0;7" passes, while "0;37" or "48;5;1" fails. An empty list passes too, as it
    // means the same as 0.
    EXPECT_TRUE(std::regex_match((*at)[1].str(), std::regex("[01457]?(;[01457])*"))) << (*at)[1].str();
  }
}

// The fields are foreground, background, blink and underline. In monochrome the colour bits do not
// name colours: 0x01 is underlined grey, and 0x1E loses its blue background and becomes plain
// bright on black. Only 0x70 in this table gives a light background.
TEST(TextStyle, MonochromeAttributesAsAnMdaShowsThem) {
  struct Case {
    uint8_t attribute;
    TextStyle style;
  };
  const Case cases[] = {
      {0x07, {7, 0, false, false}},  {0x0F, {15, 0, false, false}}, {0x01, {7, 0, false, true}},
      {0x09, {15, 0, false, true}},  {0x70, {0, 7, false, false}},  {0x00, {0, 0, false, false}},
      {0x87, {7, 0, true, false}},   {0x1E, {15, 0, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleOfAttribute(c.attribute, true), c.style) << int{c.attribute};
  }
}

// --- The picture -------------------------------------------------------------------------------

struct Picture {
  // Written with an explicit vector because braces around the size and 0 would be read as a list
  // of two elements, not as a count and a fill value.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kFrameBufferBytes, 0);
  DacPalette dac{};
  // Returns a reference, so tests draw through it. It is not const, which is why
  // ExpectShowsPicture takes its picture by plain reference. Coordinates are not checked.
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y * kPictureWidth + x)]; }
};

// Every pixel a palette index of its own pattern, every entry a colour of its own.
Picture Noise() {
  Picture picture;
  // A fixed seed gives the same picture on every run. The unsigned multiplication wraps by
  // definition, and the top byte is taken because the low bits of such a generator repeat after
  // few steps.
  uint32_t state = 12345;
  for (uint8_t& p : picture.pixels) {
    state = state * 1103515245 + 12345;
    p = static_cast<uint8_t>(state >> 24);
  }
  for (int i = 0; i < 256; ++i) {
    picture.dac[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i * 5) & 63),
                      static_cast<uint8_t>((i * 11) & 63)};
  }
  return picture;
}

// Builds the value the model keeps for a direct colour: the flag, then red, green and blue as
// 8-bit levels. The flag keeps a dark colour apart from a plain SGR code such as 37. VgaLevel has
// to ignore the top two bits of a component, since the palette test passes 10 | 64 and expects the
// level of 10.
int64_t Rgb(const Picture& picture, uint8_t index) {
  const auto& e = picture.dac[index];
  return kRgbFlag | (VgaLevel(e[0]) << 16) | (VgaLevel(e[1]) << 8) | VgaLevel(e[2]);
}

// The upper and lower colours a model cell shows.
std::pair<int64_t, int64_t> Shown(const testing::ModelCell& cell) {
  // A painter may choose either half block, or a full block or blank when both pixels match.
  // Resolving the glyph here lets the tests accept each choice that looks the same. In the upper
  // half block the foreground is the upper pixel, in the lower one it is the lower pixel.
  if (cell.glyph == U'\u2580') return {cell.foreground, cell.background};
  if (cell.glyph == U'\u2584') return {cell.background, cell.foreground};
  if (cell.glyph == U'\u2588') return {cell.foreground, cell.foreground};
  return {cell.background, cell.background};
}

// Holds only for a picture drawn one to one from the top left corner, where cell row r shows pixel
// rows 2r and 2r + 1. A failed ASSERT leaves this helper but not the test that called it.
void ExpectShowsPicture(const TerminalScreenModel& screen, Picture& picture) {
  for (int row = 0; row < 100; ++row) {
    for (int x = 0; x < 320; ++x) {
      const auto [upper, lower] = Shown(screen.At(row, x));
      ASSERT_EQ(upper, Rgb(picture, picture.At(x, row * 2))) << x << "," << row;
      ASSERT_EQ(lower, Rgb(picture, picture.At(x, row * 2 + 1))) << x << "," << row;
    }
  }
}

// Left, top, columns and rows in cells: 100 rows are enough for 200 pixel rows, as each cell holds
// two.
constexpr PictureGeometry kOneToOne{0, 0, 320, 100};

TEST(PicturePainter, HalfBlocksShowEveryPixelAndOnlyChangesAreWritten) {
  Picture picture = Noise();
  HalfBlockPainter painter(ColourDepth::Direct);
  TerminalScreenModel screen(320, 100);
  std::string out;
  ASSERT_TRUE(painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out));
  screen.Feed(out);
  ExpectShowsPicture(screen, picture);
  const size_t full_bytes = out.size();

  // A 32 x 20 sprite moves: 1 % of the pixels.
  for (int y = 50; y < 70; ++y) {
    // The sprite starts on an even row and is 20 rows high, so it fills cell rows 25 to 34
    // exactly, hence the 32 * 10 glyphs expected below. Starting at an odd row it would touch 11
    // cell rows.
    for (int x = 100; x < 132; ++x) picture.At(x, y) = static_cast<uint8_t>(x ^ y);
  }
  out.clear();
  const int before = screen.glyphs_written();
  ASSERT_TRUE(painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out));
  screen.Feed(out);
  ExpectShowsPicture(screen, picture);
  EXPECT_EQ(screen.glyphs_written() - before, 32 * 10);
  EXPECT_LE(out.size() * 50, full_bytes) << "1 % of the pixels: at most 2 % of a full redraw";

  out.clear();
  EXPECT_FALSE(painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out));
}

// The pixels stay the same between the two paints, so the painter must compare the colours shown
// and not the indices. The corner of 8 x 4 pixels covers 8 x 2 cells, and only those may be
// rewritten. If the high bits of entry 1 counted as a change, the other 31984 cells would be
// written as well.
TEST(PicturePainter, PaletteChangeRewritesTheCellsThatUseIt) {
  Picture picture;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) picture.At(x, y) = x < 8 && y < 4 ? 7 : 1;
  }
  picture.dac[1] = {10, 20, 30};
  picture.dac[7] = {63, 0, 0};
  HalfBlockPainter painter(ColourDepth::Direct);
  TerminalScreenModel screen(320, 100);
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out);
  screen.Feed(out);

  picture.dac[7] = {0, 63, 0};
  picture.dac[200] = {1, 2, 3};  // used by no pixel
  picture.dac[1] = {10 | 64, 20 | 128, 30};  // the VGA shows only the low 6 bits: no change
  out.clear();
  const int before = screen.glyphs_written();
  painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out);
  screen.Feed(out);
  EXPECT_EQ(screen.glyphs_written() - before, 8 * 2);
  ExpectShowsPicture(screen, picture);
}

TEST(PicturePainter, TwoHundredFiftySixColoursWhereThereIsNoDirectColour) {
  Picture picture;
  // Every pixel is index 0, so the whole picture is red. Level 63 becomes 255, and pure red in the
  // colour cube is 16 + 36 * 5 = 196.
  picture.dac[0] = {63, 0, 0};
  HalfBlockPainter painter(ColourDepth::Indexed256);
  TerminalScreenModel screen(320, 100);
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out);
  screen.Feed(out);
  EXPECT_EQ(Shown(screen.At(50, 50)).first, kIndexedFlag | 196);
}

TEST(PicturePainter, WithoutColoursEachCellIsAShadeOfItsLightness) {
  Picture picture;
  picture.dac[1] = {63, 63, 63};
  picture.dac[2] = {0, 40, 0};
  // The left half keeps index 0, black; the right half is white above and green below, so the
  // corners checked fall into three different areas.
  for (int y = 0; y < 200; ++y) {
    for (int x = 160; x < 320; ++x) picture.At(x, y) = y < 100 ? 1 : 2;
  }
  HalfBlockPainter painter(ColourDepth::None);
  TerminalScreenModel screen(80, 30);
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, PictureGeometry{0, 0, 80, 30}, out);
  screen.Feed(out);
  // An SGR sequence ends in m, so the absence of that letter from the whole output proves there is
  // none. This works only while no shade glyph or other sequence contains an m.
  EXPECT_EQ(out.find('m'), std::string::npos) << "no SGR at all";
  EXPECT_EQ(screen.At(0, 0).glyph, U' ');    // black
  EXPECT_EQ(screen.At(0, 79).glyph, U'@');   // white
  EXPECT_EQ(screen.At(29, 79).glyph, U'-');  // green at 40 of 63: lightness 95 of 255
}

TEST(PicturePainter, NearestXtermColour) {
  struct Case {
    uint8_t r, g, b, index;
  };
  // The cube starts at 16 with the levels 0, 95, 135, 175, 215 and 255, so (95, 135, 175) is 16 +
  // 36 * 1 + 6 * 2 + 3 = 67. Greys start at 232 with level 8 in steps of 10, so 128 is 232 + 12 =
  // 244. Black is expected as 16 and not as 0, because terminals let users redefine the first 16
  // colours.
  const Case cases[] = {{0, 0, 0, 16},       {255, 255, 255, 231}, {255, 0, 0, 196},
                        {0, 0, 255, 21},     {128, 128, 128, 244}, {95, 135, 175, 67},
                        {12, 10, 14, 232}};
  for (const Case& c : cases) {
    EXPECT_EQ(NearestXtermColour(c.r, c.g, c.b), c.index) << int{c.r} << "," << int{c.g};
  }
}

TEST(PicturePainter, NearestAnsiColour) {
  struct Case {
    uint8_t r, g, b, index;
  };
  // The indices are in ANSI order, red 1 and blue 4, not in PC order. Most colours lie slightly
  // off a palette entry, so an exact lookup would not be enough.
  const Case cases[] = {{0, 0, 0, 0},       {12, 10, 14, 0},    {205, 0, 0, 1},
                        {255, 0, 0, 9},     {0, 200, 0, 2},     {250, 250, 250, 15},
                        {229, 229, 229, 7}, {128, 128, 128, 8}, {0, 0, 230, 4},
                        {92, 92, 255, 12},  {255, 255, 60, 11}, {0, 205, 205, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(NearestAnsiColour(c.r, c.g, c.b), c.index) << int{c.r} << "," << int{c.g};
  }
}

// 0-15 from an SGR code: 30-37 / 40-47 the normal colours, 90-97 / 100-107 the bright ones.
int64_t AnsiIndex(int64_t code) {
  // The highest range must be tested first: 104 is 104 - 100 + 8 = 12, but the next line would
  // make it 22. Foreground and background codes of one colour give the same index, for example 91
  // and 101 both give 9, so it does not matter which half block was used.
  if (code >= 100) return code - 100 + 8;
  if (code >= 90) return code - 90 + 8;
  return code % 10;
}

TEST(PicturePainter, SixteenColoursTakeTheBrightCodesToo) {
  Picture picture;
  // Odd pixel rows take index 1, so every cell has entry 0 above and entry 1 below, and both a
  // bright and a normal colour must survive in one cell.
  for (int y = 1; y < 200; y += 2) {
    for (int x = 0; x < 320; ++x) picture.At(x, y) = 1;
  }
  picture.dac[0] = {63, 0, 0};   // bright red above
  picture.dac[1] = {0, 0, 55};   // blue below
  HalfBlockPainter painter(ColourDepth::Indexed16);
  TerminalScreenModel screen(320, 100);
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, kOneToOne, out);
  screen.Feed(out);
  const auto [upper, lower] = Shown(screen.At(50, 50));
  EXPECT_EQ(AnsiIndex(upper), 9);
  EXPECT_EQ(AnsiIndex(lower), 4);
}

TEST(PicturePainter, FitsTheTerminalAtFourToThree) {
  struct Case {
    TerminalSize size;
    int cell_width_px, cell_height_px;
    PictureGeometry geometry;
  };
  // A cell size of 0 x 0 pixels means unknown and counts as twice as tall as wide. 100 columns
  // then need 100 * 3/4 / 2 = 37.5, rounded to 38 rows, with (40 - 38) / 2 = 1 row above. 25 rows
  // allow 50 * 4/3 = 66.7, so 67 columns, with 13 / 2 = 6 to the left. With cells of 9 x 27, 900
  // pixels of width need 675 of height, which is 25 rows.
  const Case cases[] = {
      {{100, 40}, 0, 0, {0, 1, 100, 38}},   // width-bound
      {{80, 25}, 0, 0, {6, 0, 67, 25}},     // height-bound
      {{320, 100}, 0, 0, {26, 0, 267, 100}},
      {{200, 60}, 10, 20, {20, 0, 160, 60}},
      {{100, 40}, 9, 27, {0, 7, 100, 25}},  // a tall font: fewer rows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.size, c.cell_width_px, c.cell_height_px), c.geometry)
        << c.size.columns << "x" << c.size.rows;
  }
}

TEST(PicturePainter, FitsTheTerminalAtTheShapeOfAnyPicture) {
  struct Case {
    TerminalSize size;
    int aspect_width, aspect_height;
    PictureGeometry geometry;
  };
  // Cells twice as tall as wide.
  const Case cases[] = {
      {{100, 40}, 640, 480, {0, 1, 100, 38}},  // 4:3, as mode 13h
      {{100, 40}, 4, 1, {0, 13, 100, 13}},     // wide: width-bound
      {{100, 40}, 1, 4, {40, 0, 20, 40}},      // tall: height-bound
      {{100, 40}, 4096, 1, {0, 19, 100, 1}},   // at least a row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.size, 0, 0, c.aspect_width, c.aspect_height), c.geometry)
        << c.aspect_width << ":" << c.aspect_height;
  }
}

TEST(PicturePainter, HalfBlocksShowAPictureOfAnySizeInItsOwnColours) {
  // 3 x 4 pixels, one cell for each pair of rows; colours a 6-bit DAC could not show.
  const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The picture refers to the pixels by pointer, so the vector must outlive it.
  ShownPicture picture{pixels.data(), 3, 4, 1, 1, {}};
  // Each index raises red by one and never carries: entry 11 is 0x8C8283. A pixel taken from the
  // wrong place therefore shows a wrong colour.
  for (uint32_t i = 0; i < 12; ++i) picture.colours[i] = 0x818283 + i * 0x010000;
  HalfBlockPainter painter(ColourDepth::Direct);
  TerminalScreenModel screen(3, 2);
  std::string out;
  ASSERT_TRUE(painter.Paint(picture, PictureGeometry{0, 0, 3, 2}, out));
  screen.Feed(out);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      const auto [upper, lower] = Shown(screen.At(row, x));
      // A cell row spans two pixel rows of three, six indices in all: row 1, column 2 shows pixel
      // 8 above and pixel 11 below.
      EXPECT_EQ(upper, kRgbFlag | picture.colours[static_cast<size_t>(row * 6 + x)]);
      EXPECT_EQ(lower, kRgbFlag | picture.colours[static_cast<size_t>(row * 6 + 3 + x)]);
    }
  }

  // Another size at the same place: every cell is written again.
  const std::vector<uint8_t> wider = {11, 11, 11, 11, 11, 11, 11, 11};
  out.clear();
  // The new picture is 2 x 4 pixels stretched over the same 3 x 2 cells. What the painter
  // remembers of the 3-pixel-wide picture no longer lines up with it and must not be used to skip
  // cells.
  ASSERT_TRUE(painter.Paint(ShownPicture{wider.data(), 2, 4, 1, 1, picture.colours},
                            PictureGeometry{0, 0, 3, 2}, out));
  screen.Feed(out);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Shown(screen.At(row, x)).first, kRgbFlag | 0x8C8283);
  }
}

TEST(PicturePainter, ScaledPictureSamplesEveryRegion) {
  // Four quadrants of their own colour survive any scale.
  Picture picture;
  for (int y = 0; y < 200; ++y) {
    // The two comparisons form a quadrant number: 0 and 1 above, 2 and 3 below.
    for (int x = 0; x < 320; ++x) picture.At(x, y) = static_cast<uint8_t>((y >= 100) * 2 + (x >= 160));
  }
  for (int i = 0; i < 4; ++i) picture.dac[i] = {static_cast<uint8_t>(i * 20), 0, 0};
  const PictureGeometry geometry = FitPicture({100, 40});
  HalfBlockPainter painter(ColourDepth::Direct);
  TerminalScreenModel screen(100, 40);
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, geometry, out);
  screen.Feed(out);
  // The fit is 100 x 38 cells from row 1. The top corners are read from the upper half of the
  // first row and the bottom ones from the lower half of the last, so the outermost samples are
  // checked on every side.
  EXPECT_EQ(Shown(screen.At(geometry.top, 0)).first, Rgb(picture, 0));
  EXPECT_EQ(Shown(screen.At(geometry.top, 99)).first, Rgb(picture, 1));
  EXPECT_EQ(Shown(screen.At(geometry.top + geometry.rows - 1, 0)).second, Rgb(picture, 2));
  EXPECT_EQ(Shown(screen.At(geometry.top + geometry.rows - 1, 99)).second, Rgb(picture, 3));
  EXPECT_EQ(screen.At(0, 0).glyph, U' ') << "the row above the picture stays blank";
}

}  // namespace
}  // namespace platform
