// The window host's parts that need no display: the font, the two screen renderers, the 4:3
// stretch and the key translation.
#include <errno.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "platform/hosts/window/bios_keys.h"
#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/vga_picture_renderer.h"
#include "platform/hosts/window/vga_text_renderer.h"
#include "platform/hosts/window/window_host.h"

namespace platform {
namespace {

// --- Font --------------------------------------------------------------------------------------

// The Unicode table of a font whose glyph g shows code page 437 byte 255 - g: the reverse of the
// font order, so that a glyph found by its place rather than through the table shows.
std::vector<std::vector<char32_t>> ReversedCp437Table() {
  std::vector<std::vector<char32_t>> table(256);
  for (int glyph = 0; glyph < 256; ++glyph) {
    // Glyph 190 stands for byte 65, 'A'. As glyph g is drawn with rows of value g, a correct
    // lookup of byte b finds rows of 255 - b.
    table[static_cast<size_t>(glyph)] = {Cp437ToUnicode(static_cast<uint8_t>(255 - glyph))};
  }
  return table;
}

// MakePsf1 writes this value as it stands, in 16 bits; MakePsf2 turns it into the single byte FEh.
constexpr char32_t kStartSequence = 0xFFFE;  // in a table entry: what follows is a sequence

// Glyph g has every row equal to g (its low byte).
void AppendGlyphs(std::vector<uint8_t>& bytes, size_t count, size_t glyph_bytes) {
  for (size_t glyph = 0; glyph < count; ++glyph) {
    // The cast keeps the low byte, so glyph 300 has rows of 44, the same as glyph 44.
    bytes.insert(bytes.end(), glyph_bytes, static_cast<uint8_t>(glyph));
  }
}

// Lays out a PSF1 file: two magic bytes, mode and height, then the glyphs, then a list of 16-bit
// values per glyph. Bit 0 of the mode chooses 512 glyphs over 256. The table is written whatever
// the mode says, so with mode 0 it is the mode alone that denies having one.
std::vector<uint8_t> MakePsf1(uint8_t mode, uint8_t height,
                              const std::vector<std::vector<char32_t>>& table) {
  std::vector<uint8_t> bytes = {0x36, 0x04, mode, height};
  const size_t count = (mode & 0x01) != 0 ? 512 : 256;
  AppendGlyphs(bytes, count, height);
  for (size_t glyph = 0; glyph < count; ++glyph) {
    std::vector<char32_t> values;
    // Glyphs past the end of the table get an empty list, just the FFFFh that closes it; the upper
    // half of a 512-glyph font therefore claims no characters.
    if (glyph < table.size()) values = table[glyph];
    values.push_back(0xFFFF);
    for (const char32_t v : values) {
      // Low byte first: U+2588 is written as 88h, 25h.
      bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return bytes;
}

// The defaults describe a proper font: 256 glyphs of 8 x 16, one byte a row and so 16 bytes each,
// with flag 1 for a Unicode table. Tests change a field or two to get a variant or a broken file.
struct Psf2Header {
  uint32_t header_size = 32;
  uint32_t flags = 0x01;
  uint32_t length = 256;
  uint32_t char_size = 16;
  uint32_t height = 16;
  uint32_t width = 8;
};

// The 32 bytes of the header: the magic, then version 0 and the fields, little-endian.
std::vector<uint8_t> Psf2HeaderBytes(const Psf2Header& header) {
  std::vector<uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
  for (const uint32_t field : {0u, header.header_size, header.flags, header.length,
                               header.char_size, header.height, header.width}) {
    // The length 300 is 12Ch and comes out as 2C 01 00 00. Four magic bytes and seven such fields
    // make the 32.
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(field >> shift));
  }
  return bytes;
}

// Lays out a PSF2 file: header, padding up to header_size, glyphs, then a UTF-8 list per glyph
// closed by FFh. FEh and FFh do not occur in UTF-8, so they can serve as marks between the
// characters.
std::vector<uint8_t> MakePsf2(const Psf2Header& header,
                              const std::vector<std::vector<char32_t>>& table) {
  std::vector<uint8_t> bytes = Psf2HeaderBytes(header);
  // A header_size of 40 adds 8 filler bytes, which shows whether the parser really starts the
  // glyphs at header_size. A size below 32 is left as a false statement in the header, for the
  // test that wants it refused.
  if (bytes.size() < header.header_size)
    bytes.resize(header.header_size, 0xEE);  // room a later version's header may take
  AppendGlyphs(bytes, header.length, header.char_size);
  for (size_t glyph = 0; glyph < header.length; ++glyph) {
    // A glyph without a table entry gets an empty list, as glyphs 256 to 299 do in the font of
    // 300.
    for (const char32_t v : glyph < table.size() ? table[glyph] : std::vector<char32_t>{}) {
      if (v == kStartSequence) {
        bytes.push_back(0xFE);
      } else {
        std::string utf8;
        AppendUtf8(utf8, v);
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
      }
    }
    bytes.push_back(0xFF);
  }
  return bytes;
}

TEST(PsfFont, GlyphsFollowTheUnicodeTableNotTheFontOrder) {
  // Glyph 250 also claims 'A' and the full block: the earlier claims (glyphs 255 - 41h and
  // 255 - DBh) keep them. Glyph 9 has 'C' only inside a sequence, which claims nothing.
  std::vector<std::vector<char32_t>> table = ReversedCp437Table();
  table[250].insert(table[250].end(), {U'\u2588', U'A'});
  table[9].insert(table[9].end(), {kStartSequence, U'C', U'\u0301'});
  Psf2Header longer_header;
  longer_header.header_size = 40;
  Psf2Header more_glyphs;
  // 300 is neither 256 nor 512, so the table can be found only by using the length from the
  // header.
  more_glyphs.length = 300;
  const std::vector<std::tuple<std::string, std::vector<uint8_t>>> fonts = {
      {"PSF1", MakePsf1(0x02, 16, table)},
      {"PSF1 of 512 glyphs with sequences", MakePsf1(0x07, 16, table)},
      {"PSF2", MakePsf2(Psf2Header{}, table)},
      {"PSF2 with a longer header", MakePsf2(longer_header, table)},
      {"PSF2 of 300 glyphs", MakePsf2(more_glyphs, table)},
  };
  for (const auto& [name, bytes] : fonts) {
    std::string error;
    const auto font = ParsePsfFont(bytes, error);
    ASSERT_TRUE(font) << name << ": " << error;
    for (int byte = 0; byte < 256; ++byte) {
      const auto& glyph = font->glyphs[static_cast<size_t>(byte)];
      // For 'A' the rows must be 190. For byte 0 they must be those of the space, 255 - 32 = 223.
      const int expected = 255 - (byte == 0 ? 0x20 : byte);  // 00h shows the blank of 20h
      ASSERT_EQ(glyph[0], expected) << name << ", byte " << byte;
      // First and last row together catch an offset that is wrong by a few bytes, which would mix
      // in rows of the neighbouring glyph.
      ASSERT_EQ(glyph[15], expected) << name << ", byte " << byte;
    }
  }
}

// Each case pairs a file with words its error must contain, so a font refused for some other
// reason fails the test as well.
TEST(PsfFont, RefusesWhatIsNotAnEightBySixteenFontCoveringCodePage437) {
  const std::vector<std::vector<char32_t>> table = ReversedCp437Table();
  std::vector<std::vector<char32_t>> without_house = table;
  // Byte 7Fh is the house, U+2302, and belongs to glyph 128. Naming it only inside a sequence
  // leaves that character without a glyph.
  without_house[255 - 0x7F] = {kStartSequence, U'\u2302'};  // only as a sequence
  // Builds a header from the proper defaults with one change applied, so that a case shows just
  // what it breaks.
  const auto header = [](auto change) {
    Psf2Header h;
    change(h);
    return h;
  };
  // Also lengthens: a bare 32-byte header resized to 5000 is followed by zeros, enough to look
  // like a file with content.
  const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  const std::vector<uint8_t> psf1 = MakePsf1(0x02, 16, table);
  const std::vector<uint8_t> psf2 = MakePsf2(Psf2Header{}, table);
  // The cuts are placed by arithmetic. A PSF2 font has 32 + 256 x 16 bytes before its table, so 32
  // + 255 x 16 lacks exactly the last glyph and 32 + 256 x 16 + 10 keeps ten bytes of table. The
  // huge header size and glyph count test for overflow: in 32 bits, FFFFFFF0h + 4096 wraps to
  // 4080, and (2^32 - 1) x 16 + 32 wraps to 16, both of which would seem to fit into 5000 bytes.
  const std::vector<std::tuple<std::string, std::vector<uint8_t>, std::string>> cases = {
      {"no magic", {0x00, 0x00, 0x02, 0x10}, "not a PSF"},
      {"empty", {}, "not a PSF"},
      {"PSF1 of height 14", MakePsf1(0x02, 14, table), "not 8 x 16"},
      {"PSF1 without table", MakePsf1(0x00, 16, table), "no Unicode table"},
      {"PSF1 cut in its glyphs", cut(psf1, 1000), "cut short"},
      {"PSF1 with an empty table", MakePsf1(0x02, 16, {}), "table is empty"},
      {"PSF1 lacking a character", MakePsf1(0x02, 16, without_house), "no glyph for U+2302"},
      {"PSF2 9 wide", MakePsf2(header([](Psf2Header& h) { h.width = 9; }), table), "not 8 x 16"},
      {"PSF2 8 x 14", MakePsf2(header([](Psf2Header& h) { h.height = h.char_size = 14; }), table),
       "not 8 x 16"},
      {"PSF2 of glyphs of 32 bytes",
       MakePsf2(header([](Psf2Header& h) { h.char_size = 32; }), table), "not 8 x 16"},
      {"PSF2 without table", MakePsf2(header([](Psf2Header& h) { h.flags = 0; }), table),
       "no Unicode table"},
      {"PSF2 cut in its header", cut(psf2, 20), "cut short"},
      {"PSF2 cut in its glyphs", cut(psf2, 32 + 255 * 16), "cut short"},
      {"PSF2 with a header longer than the file",
       cut(Psf2HeaderBytes(header([](Psf2Header& h) { h.header_size = 0xFFFFFFF0; })), 5000),
       "cut short"},
      {"PSF2 with a header shorter than its fields",
       MakePsf2(header([](Psf2Header& h) { h.header_size = 16; }), table), "header"},
      {"PSF2 claiming 2^32 - 1 glyphs",
       cut(Psf2HeaderBytes(header([](Psf2Header& h) { h.length = 0xFFFFFFFF; })), 5000),
       "cut short"},
      {"PSF2 lacking a character", MakePsf2(Psf2Header{}, without_house), "no glyph for U+2302"},
      {"PSF2 with a table cut off", cut(psf2, 32 + 256 * 16 + 10), "no glyph for"},
  };
  for (const auto& [name, bytes, why] : cases) {
    std::string error;
    EXPECT_FALSE(ParsePsfFont(bytes, error)) << name;
    EXPECT_NE(error.find(why), std::string::npos) << name << ": " << error;
  }
}

// Holds an ASSERT, which ends this helper but not the test that called it; a file that was not
// written then shows up when the test tries to load it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, bool gzip) {
  if (gzip) {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr) << path;
    gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing flushes the compressed data, so the file is complete before the caller loads it. In
    // the plain case the temporary stream closes at the end of its statement.
    gzclose(gz);
  } else {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
}

TEST(PsfFont, ReadsGzipAndPlainFilesOfBothFormatsAndNamesAMissingOne) {
  const std::filesystem::path folder = testing::TempDir();
  const std::vector<std::vector<char32_t>> table = ReversedCp437Table();
  const std::vector<std::tuple<std::string, std::vector<uint8_t>, bool>> files = {
      {"v1.psf", MakePsf1(0x02, 16, table), false},
      {"v1.psf.gz", MakePsf1(0x02, 16, table), true},
      {"v2.psfu", MakePsf2(Psf2Header{}, table), false},
      {"v2.psfu.gz", MakePsf2(Psf2Header{}, table), true},
  };
  for (const auto& [name, bytes, gzip] : files) {
    const std::string path = (folder / name).string();
    WriteBytes(path, bytes, gzip);
    std::string error;
    const auto font = LoadPsfFont(path, error);
    ASSERT_TRUE(font) << path << ": " << error;
    // 'x' is 120, so its rows must be 135. One glyph is enough here, because the parser's full
    // mapping is tested on its own.
    EXPECT_EQ(font->glyphs['x'][0], 255 - 'x') << path;
  }
  std::string error;
  const std::string missing = (folder / "missing.psf.gz").string();
  EXPECT_FALSE(LoadPsfFont(missing, error));
  // The path in the error lets a user see which file was looked for.
  EXPECT_NE(error.find(missing), std::string::npos) << error;
}

TEST(PsfFont, TheFirstCandidateThatLoadsIsTakenAndAFailureNamesEveryPlace) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "font-search";
  std::filesystem::create_directories(folder);
  const std::string missing = (folder / "default8x16.psf.gz").string();
  const std::string too_small = (folder / "default8x16.psfu.gz").string();
  const std::string good = (folder / "default8x16.psf").string();
  const std::string also_good = (folder / "default8x16.psfu").string();
  std::vector<std::vector<char32_t>> table = ReversedCp437Table();
  // This file exists and is a readable PSF font, but 14 rows high, so the search has to go on past
  // it.
  WriteBytes(too_small, MakePsf1(0x02, 14, table), true);
  WriteBytes(good, MakePsf2(Psf2Header{}, table), false);
  // Makes the later font tell itself apart: here glyph 135 claims both 'x' and 'y', and glyph 134
  // claims nothing. Taken from this font, 'y' would have rows of 135 instead of the expected 134.
  table[255 - 'x'] = {U'x', U'y'};
  table[255 - 'y'] = {};
  WriteBytes(also_good, MakePsf1(0x02, 16, table), false);

  std::string error;
  const auto font =
      LoadTextFont(std::vector<std::string>{missing, too_small, good, also_good}, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs['y'][0], 255 - 'y') << "the first font that loads, not a later one";

  const std::vector<std::string> none = {missing, too_small};
  EXPECT_FALSE(LoadTextFont(none, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  // A file that was found but refused is listed with its reason after a colon; a missing one is
  // listed by path alone, as the next check makes sure.
  EXPECT_NE(error.find(too_small + ": the font is not 8 x 16"), std::string::npos) << error;
  EXPECT_EQ(error.find(missing + ":"), std::string::npos)
      << "a missing file has nothing wrong with it";
}

TEST(PsfFont, TheInstalledConsoleFontCoversCodePage437) {
  std::string error;
  const auto font = LoadTextFont(TextFontCandidates(), error);
  // A system without a console font is no failure of the code, so the test is skipped with the
  // search's own message.
  if (!font) GTEST_SKIP() << error;
  const auto blank = [](const std::array<uint8_t, kGlyphHeight>& glyph) {
    for (const uint8_t row : glyph) {
      if (row != 0) return false;
    }
    return true;
  };
  for (int byte = 0; byte < 256; ++byte) {
    // Only bytes 00h, 20h and FFh may be blank. A blank anywhere else would mean a character that
    // the font does not really draw.
    const bool should_be_blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
    EXPECT_EQ(blank(font->glyphs[static_cast<size_t>(byte)]), should_be_blank) << "byte " << byte;
  }
  // The full block must fill its whole cell, or solid areas would show gaps between cells.
  for (int line = 0; line < kGlyphHeight; ++line) EXPECT_EQ(font->glyphs[0xDB][static_cast<size_t>(line)], 0xFF);
  // These pairs are easily merged by a font or a mapping that falls back to a similar character.
  EXPECT_NE(font->glyphs['A'], font->glyphs[0x8E]) << "A and A-umlaut";
  EXPECT_NE(font->glyphs[0xF9], font->glyphs[0xFA]) << "the two centred dots";
}

// --- Text screen -------------------------------------------------------------------------------

class TextScreenTest : public testing::Test {
 protected:
  // 80 x 25 cells of two bytes, character then attribute. They start as spaces in light grey on
  // black.
  TextScreenTest() : cells(4000, 0) {
    // Glyph 'X': only the leftmost dot of every line, so fore- and background both show.
    for (auto& line : font.glyphs['X']) line = 0x80;
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    // Two bytes a cell: column 5 of row 3 is cell 245, at offset 490.
    const size_t at = static_cast<size_t>(row * 80 + column) * 2;
    cells[at] = character;
    cells[at + 1] = attribute;
  }
  // By default blinking characters are in their visible phase and no cursor is drawn, so a test
  // names only what it is about.
  RgbImage Render(bool blink_on = true, bool cursor_shown = false, int cursor_column = 0,
                  int cursor_row = 0) {
    RgbImage out;
    RenderTextScreen({.cells = cells,
                      .cursor_column = cursor_column,
                      .cursor_row = cursor_row,
                      .cursor_shown = cursor_shown,
                      .blink_on = blink_on},
                     font, out);
    return out;
  }
  Cp437Font font;
  std::vector<uint8_t> cells;
};

TEST_F(TextScreenTest, CellsTakeTheirColoursFromTheAttribute) {
  // Cells are 8 x 16 dots. The last one, column 79 of row 24, covers x 632 to 639 and y 384 to
  // 399, so the checks below reach the far corner of the 640 x 400 screen.
  Put(0, 0, 'X', 0x1E);   // yellow on blue
  Put(79, 24, 'X', 0x6F); // white on brown
  Put(5, 3, 'X', 0xC8);   // blinking dark grey on red: the background has three bits
  const RgbImage screen = Render();
  ASSERT_EQ(screen.width, 640);
  ASSERT_EQ(screen.height, 400);
  EXPECT_EQ(screen.At(0, 0), 0xFFFF55u);
  EXPECT_EQ(screen.At(1, 15), 0x0000AAu);
  EXPECT_EQ(screen.At(632, 399), 0xFFFFFFu);
  EXPECT_EQ(screen.At(639, 384), 0xAA5500u);
  // Attribute C8h splits into blink bit 80h, background 4 and foreground 8. Read with four
  // background bits it would give 12, a light red, instead of AA0000h.
  EXPECT_EQ(screen.At(40, 48), 0x555555u);
  EXPECT_EQ(screen.At(41, 48), 0xAA0000u);
  EXPECT_EQ(screen.At(8, 0), 0x000000u) << "a blank shows its background";
}

TEST_F(TextScreenTest, BlinkingCharactersHideInTheOffPhaseAndTheCursorUnderlines) {
  // 9Fh is 1Fh with the blink bit added, so the two cells differ in nothing but blinking.
  Put(2, 1, 'X', 0x9F);  // blinking white on blue
  Put(3, 1, 'X', 0x1F);  // the same, not blinking
  const RgbImage on = Render(true);
  const RgbImage off = Render(false);
  EXPECT_EQ(on.At(16, 16), 0xFFFFFFu);
  EXPECT_EQ(off.At(16, 16), 0x0000AAu);
  EXPECT_EQ(off.At(24, 16), 0xFFFFFFu);

  // The cursor is put on the character that is hidden in this phase. Its lines must still appear
  // in the cell's foreground, white, while the other lines stay as they are without a cursor.
  const RgbImage cursor = Render(false, true, 2, 1);
  for (int line = 0; line < 16; ++line) {
    const bool underline = line == kCursorFirstLine || line == kCursorLastLine;
    for (int dot = 0; dot < 8; ++dot) {
      EXPECT_EQ(cursor.At(16 + dot, 16 + line), underline ? 0xFFFFFFu : off.At(16 + dot, 16 + line))
          << "dot " << dot << " line " << line;
    }
  }
  // The cell to the right must not be touched by the cursor.
  EXPECT_EQ(cursor.At(24 + 4, 16 + kCursorFirstLine), off.At(24 + 4, 16 + kCursorFirstLine));
}

// The frame is the milliseconds x 70 / 1000, rounded down. 114 ms is frame 7 and 115 ms frame 8,
// where the cursor goes off; 229 ms is frame 16, where characters go off and the cursor returns.
// At 457 ms it is still frame 31; 458 ms is frame 32 and both are on again.
TEST(BlinkPhases, FollowTheVgaFrameCounter) {
  // 70 frames a second: the cursor turns every 8 frames, blinking text every 16.
  const std::vector<std::tuple<uint64_t, bool, bool>> cases = {
      {0, true, true},      {114, true, true},   {115, true, false}, {228, true, false},
      {229, false, true},   {343, false, false}, {458, true, true},  {457, false, false},
  };
  for (const auto& [ms, characters_on, cursor_on] : cases) {
    const BlinkPhases phases = BlinkPhasesAt(ms);
    EXPECT_EQ(phases.characters_on, characters_on) << ms << " ms";
    EXPECT_EQ(phases.cursor_on, cursor_on) << ms << " ms";
  }
  // A key wait sleeps until the next change: the phase differs there and at no moment before.
  for (const bool cursor : {true, false}) {
    for (const uint64_t ms : {0, 1, 114, 115, 300, 457, 458}) {
      // From 114 ms the cursor's next change is at 115, so change - 1 is the starting moment
      // itself. From 115 it must be the following change, not the one just reached.
      const uint64_t change = NextBlinkChangeMs(ms, cursor);
      const auto shown = [cursor](uint64_t at) {
        const BlinkPhases phases = BlinkPhasesAt(at);
        return cursor ? phases.cursor_on : phases.characters_on;
      };
      EXPECT_NE(shown(change), shown(ms)) << ms << " ms";
      EXPECT_EQ(shown(change - 1), shown(ms)) << ms << " ms";
    }
  }
}

// --- Picture -----------------------------------------------------------------------------------

TEST(Picture, ShowsTheLowSixBitsOfEachDacComponent) {
  // Scaled from 63 to 255 and rounded to the nearest: 31 is 125.5 less a little and gives 125, 32
  // is a little over 129.5 and gives 130. Higher bits are dropped first, so 64 shows as 0 and 100
  // counts as 36, which gives 146.
  const std::vector<std::pair<uint8_t, uint8_t>> cases = {
      {0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}, {64, 0}, {100, 146}, {255, 255}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(DacComponentTo8Bit(value), shown) << int(value);

  std::vector<uint8_t> frame(kFrameBufferBytes, 0);
  // Opposite corners, top right and bottom left, would swap or move if rows and columns were mixed
  // up.
  frame[319] = 200;
  frame[199 * 320] = 1;
  DacPalette dac{};
  // 64 + 32 counts as 32 and shows as 130, 82h; 10 shows as 40, 28h. With 63 as FFh that makes
  // FF8228h.
  dac[200] = {63, 64 + 32, 10};
  dac[1] = {0, 0, 0xFF};
  RgbImage out;
  RenderPicture(frame.data(), dac, out);
  ASSERT_EQ(out.width, 320);
  ASSERT_EQ(out.height, 200);
  EXPECT_EQ(out.At(319, 0), 0xFF8228u);
  EXPECT_EQ(out.At(0, 199), 0x0000FFu);
  EXPECT_EQ(out.At(0, 0), 0x000000u);
}

TEST(Picture, AnySizeInTheColoursAsShown) {
  // 3 x 2 pixels; colours of 8 bits a component, as an 8-bit DAC shows them.
  const std::vector<uint8_t> pixels = {0, 1, 2, 2, 1, 0};
  DacPalette colours{};
  // This form of RenderPicture must pass components through unchanged. Put through the 6-bit rule,
  // 81h would keep just its lowest bit and show as 4.
  colours[0] = {0x81, 0x42, 0xC3};
  colours[1] = {0xFF, 0x00, 0x40};
  colours[2] = {0x01, 0x02, 0x03};
  RgbImage out;
  RenderPicture(pixels.data(), 3, 2, colours, out);
  ASSERT_EQ(out.width, 3);
  ASSERT_EQ(out.height, 2);
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x8142C3, 0xFF0040, 0x010203, 0x010203, 0xFF0040,
                                                0x8142C3}));
}

// --- The 4:3 area --------------------------------------------------------------------------------

TEST(MonitorArea, IsTheLargestCentredFourByThreeArea) {
  const std::vector<std::tuple<int, int, AreaRect>> cases = {
      {640, 480, {0, 0, 640, 480}},     {1280, 960, {0, 0, 1280, 960}},
      {1000, 480, {180, 0, 640, 480}},  {640, 1000, {0, 260, 640, 480}},
      {1921, 1080, {240, 0, 1440, 1080}}, {321, 200, {27, 0, 266, 200}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const auto& [width, height, area] : cases) {
    EXPECT_EQ(MonitorArea(width, height), area) << width << "x" << height;
  }
}

// The picture keeps its own proportions: 400 x 100 fills the 640 columns, takes 160 rows and
// starts at row 160. In the extreme shapes the short side would round down to 0 and is held at 1
// instead, as 4096 x 1 shows.
TEST(MonitorArea, ALinearFrameBufferHasSquarePixels) {
  struct Case {
    int picture_width, picture_height;
    AreaRect area;  // in a window of 640 x 480
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},   {400, 100, {0, 160, 640, 160}},
      {321, 203, {0, 38, 640, 404}},  {100, 400, {260, 0, 120, 480}},
      {4096, 1, {0, 239, 640, 1}},    {1, 4096, {319, 0, 1, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonitorArea(640, 480, c.picture_width, c.picture_height), c.area)
        << c.picture_width << "x" << c.picture_height;
  }
}

// The smaller of the two multiples counts: 3840 x 2160 has room for 6 across but just 4 down. 1279
// is one column short of 2 x 640 and gives 1. A display smaller than the base size still gets 1,
// not 0.
TEST(MonitorArea, WindowStartsAtTheLargestWholeMultipleThatFits) {
  EXPECT_EQ(WindowScaleToFit(1280, 1024), 2);
  EXPECT_EQ(WindowScaleToFit(1920, 1040), 2);
  EXPECT_EQ(WindowScaleToFit(3840, 2160), 4);
  EXPECT_EQ(WindowScaleToFit(1279, 1024), 1);
  EXPECT_EQ(WindowScaleToFit(300, 200), 1);
}

TEST(MonitorArea, StretchShowsTheDotUnderEachPixelsCentre) {
  RgbImage source(4, 5);
  // Numbered pixels make it visible which source dot ended up where.
  for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = static_cast<uint32_t>(i);
  EXPECT_EQ(StretchNearest(source, 4, 5), source);

  // 5 rows to 6: the centres of rows 2 and 3 both fall on source row 2.
  const RgbImage taller = StretchNearest(source, 8, 6);
  // Target row y shows source row (2y + 1) x 5 / 12, rounded down: 25 / 12 and 35 / 12 are both 2,
  // and the last row gives 55 / 12 = 4.
  const std::vector<int> row_of = {0, 1, 2, 2, 3, 4};
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(taller.At(x, y), source.At(x / 2, row_of[static_cast<size_t>(y)]))
          << x << "," << y;
    }
  }
  // 320 x 200 at 4:3: every source row and column appears, in order, 2 or 3 times.
  RgbImage picture(320, 200);
  for (int y = 0; y < 200; ++y) {
    // The row goes into the high half and the column into the low one, so both can be read back
    // from a stretched pixel.
    for (int x = 0; x < 320; ++x) picture.pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint32_t>(y << 16 | x);
  }
  const RgbImage shown = StretchNearest(picture, 640, 480);
  std::vector<int> copies(200, 0);
  for (int y = 0; y < 480; ++y) {
    const uint32_t first = shown.At(0, y);
    ++copies[first >> 16];
    if (y > 0) {
      // Source rows may repeat but must not run backwards.
      EXPECT_GE(first >> 16, shown.At(0, y - 1) >> 16);
    }
    for (int x = 0; x < 640; ++x) ASSERT_EQ(shown.At(x, y), (first & 0xFFFF0000u) | static_cast<uint32_t>(x / 2));
  }
  // 480 rows from 200 is 2.4 each, so 2 or 3 copies are an even spread; 0 would be a lost row.
  for (const int n : copies) EXPECT_TRUE(n == 2 || n == 3) << n;
}

// Runs of mixed lengths, runs longer than four pixels, dots that no pixel shows, and a window
// row longer than the area: each pixel shows the dot under its centre, nothing right of the area
// is written.
TEST(MonitorArea, StretchOfAnySizeKeepsToTheDotUnderEachCentreAndToTheArea) {
  struct Case {
    int source_width, source_height, width, height;
  };
  for (const Case c : {Case{320, 200, 1440, 1080}, Case{320, 200, 1283, 961}, Case{3, 2, 17, 5},
                       Case{320, 200, 7, 3}, Case{640, 400, 1280, 960}, Case{320, 200, 1280, 960},
                       Case{7, 2, 28, 5}, Case{320, 200, 640, 480}, Case{5, 3, 10, 7}}) {
    RgbImage source(c.source_width, c.source_height);
    for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = static_cast<uint32_t>(i);
    // Five more columns than the area, filled with a marker value, reveal a write past the right
    // edge.
    const int pitch = c.width + 5;
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    std::vector<uint32_t> window(static_cast<size_t>(pitch) * c.height, kUntouched);
    StretchNearest(source, c.width, c.height, window.data(), pitch);
    for (int y = 0; y < c.height; ++y) {
      // The centre of pixel y is y + 1/2, doubled here to stay in integers. For 200 rows shown in
      // 3, rows 33, 100 and 166 are picked.
      const int row = (2 * y + 1) * c.source_height / (2 * c.height);
      for (int x = 0; x < pitch; ++x) {
        // Right of the area this column would lie outside the source, which is why expected reads
        // the source only for x below the width.
        const int column = (2 * x + 1) * c.source_width / (2 * c.width);
        const uint32_t expected = x < c.width ? source.At(column, row) : kUntouched;
        ASSERT_EQ(window[static_cast<size_t>(y) * pitch + x], expected)
            << c.source_width << "x" << c.source_height << " to " << c.width << "x" << c.height
            << " at " << x << "," << y;
      }
    }

    // A picture of palette indices stretched straight shows what its drawing stretched shows.
    std::vector<uint8_t> indices(source.pixels.size());
    platform::DacPalette colours{};
    // The step of 7 wraps at 256 and gives neighbouring dots different indices. The red component
    // equals the index, so no two palette entries look alike.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), 9};
    RgbImage drawn;
    RenderPicture(indices.data(), c.source_width, c.source_height, colours, drawn);
    std::vector<uint32_t> straight(window.size(), kUntouched);
    StretchPicture(indices.data(), c.source_width, c.source_height, platform::PixelColours(colours),
                   c.width, c.height, straight.data(), pitch);
    // Draws over the earlier result, which left the marker in the five extra columns. Comparing
    // the whole vectors therefore also checks that StretchPicture stays out of them.
    StretchNearest(drawn, c.width, c.height, window.data(), pitch);
    ASSERT_EQ(straight, window);

    // For a display that repeats rows itself: the source rows stretched once each, then each
    // window row taken from the row SourceRow names, draw the same; the rows keep to their memory.
    const size_t rows_size = static_cast<size_t>(pitch) * c.source_height;
    for (const bool from_indices : {false, true}) {
      // 64 pixels more than the rows need serve as a guard. Up to kStretchRowSlack of them may be
      // overwritten; the loop below requires the rest to keep the marker.
      std::vector<uint32_t> rows(rows_size + 64, kUntouched);
      if (from_indices) {
        StretchPictureRows(indices.data(), c.source_width, c.source_height,
                           platform::PixelColours(colours), c.width, rows.data(), pitch);
      } else {
        StretchNearestRows(drawn, c.width, rows.data(), pitch);
      }
      for (size_t i = rows_size + platform::kStretchRowSlack; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i], kUntouched) << "written " << i - rows_size << " past the rows";
      }
      for (int y = 0; y < c.height; ++y) {
        const int row = platform::SourceRow(y, c.height, c.source_height);
        // Just the first c.width pixels of a row are compared; what lies between the width and the
        // pitch is not part of the picture.
        ASSERT_TRUE(std::equal(&window[static_cast<size_t>(y) * pitch],
                               &window[static_cast<size_t>(y) * pitch + c.width],
                               &rows[static_cast<size_t>(row) * pitch]))
            << c.source_width << "x" << c.source_height << " to " << c.width << "x" << c.height
            << " row " << y << (from_indices ? " from indices" : "");
      }
    }
  }
}

// --- Keys ----------------------------------------------------------------------------------------

TEST(BiosKeys, KeysWithoutTextGiveTheBiosCodes) {
  struct Case {
    SDL_Scancode scancode;
    uint16_t modifiers;
    KeyAction action;
    KeyPress key;
  };
  const auto press = [](uint8_t c, uint8_t s) { return KeyPress{c, s}; };
  // Keys without a character have 0 in the first byte and are told apart by the scan code. Ctrl
  // with a letter gives its place in the alphabet, 1 for A and 1Ah for Z, with or without Shift.
  // Function keys move to another code range with each modifier: F1 is 3Bh plain and 54h with
  // Shift.
  const std::vector<Case> cases = {
      {SDL_SCANCODE_RETURN, 0, KeyAction::Press, press(0x0D, 0x1C)},
      {SDL_SCANCODE_KP_ENTER, KMOD_NUM, KeyAction::Press, press(0x0D, 0x1C)},
      {SDL_SCANCODE_ESCAPE, 0, KeyAction::Press, press(0x1B, 0x01)},
      {SDL_SCANCODE_BACKSPACE, 0, KeyAction::Press, press(0x08, 0x0E)},
      {SDL_SCANCODE_TAB, 0, KeyAction::Press, press(0x09, 0x0F)},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, KeyAction::Press, press(0x00, 0x0F)},
      {SDL_SCANCODE_UP, 0, KeyAction::Press, press(0, 0x48)},
      {SDL_SCANCODE_DOWN, 0, KeyAction::Press, press(0, 0x50)},
      {SDL_SCANCODE_LEFT, 0, KeyAction::Press, press(0, 0x4B)},
      {SDL_SCANCODE_RIGHT, KMOD_NUM, KeyAction::Press, press(0, 0x4D)},
      {SDL_SCANCODE_HOME, 0, KeyAction::Press, press(0, 0x47)},
      {SDL_SCANCODE_END, 0, KeyAction::Press, press(0, 0x4F)},
      {SDL_SCANCODE_PAGEUP, 0, KeyAction::Press, press(0, 0x49)},
      {SDL_SCANCODE_PAGEDOWN, 0, KeyAction::Press, press(0, 0x51)},
      {SDL_SCANCODE_INSERT, 0, KeyAction::Press, press(0, 0x52)},
      {SDL_SCANCODE_DELETE, 0, KeyAction::Press, press(0, 0x53)},
      {SDL_SCANCODE_F1, 0, KeyAction::Press, press(0, 0x3B)},
      {SDL_SCANCODE_F10, 0, KeyAction::Press, press(0, 0x44)},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, KeyAction::Press, press(0, 0x54)},
      {SDL_SCANCODE_F2, KMOD_LCTRL, KeyAction::Press, press(0, 0x5F)},
      {SDL_SCANCODE_F10, KMOD_LALT, KeyAction::Press, press(0, 0x71)},
      {SDL_SCANCODE_LEFT, KMOD_RCTRL, KeyAction::Press, press(0, 0x73)},
      // The keypad: cursor keys with Num Lock off, text with it on.
      {SDL_SCANCODE_KP_7, 0, KeyAction::Press, press(0, 0x47)},
      {SDL_SCANCODE_KP_2, 0, KeyAction::Press, press(0, 0x50)},
      {SDL_SCANCODE_KP_PERIOD, 0, KeyAction::Press, press(0, 0x53)},
      {SDL_SCANCODE_KP_7, KMOD_NUM, KeyAction::Text, {}},
      {SDL_SCANCODE_KP_PLUS, 0, KeyAction::Text, {}},
      {SDL_SCANCODE_KP_5, 0, KeyAction::Ignore, {}},
      // Ctrl and Alt combinations.
      {SDL_SCANCODE_A, KMOD_LCTRL, KeyAction::Press, press(0x01, 0x1E)},
      {SDL_SCANCODE_Z, KMOD_RCTRL | KMOD_LSHIFT, KeyAction::Press, press(0x1A, 0x2C)},
      {SDL_SCANCODE_X, KMOD_LALT, KeyAction::Press, press(0, 0x2D)},
      {SDL_SCANCODE_1, KMOD_LALT, KeyAction::Press, press(0, 0x78)},
      {SDL_SCANCODE_RETURN, KMOD_LCTRL, KeyAction::Press, press(0x0A, 0x1C)},
      {SDL_SCANCODE_C, KMOD_LCTRL, KeyAction::Break, {}},
      {SDL_SCANCODE_PAUSE, KMOD_RCTRL, KeyAction::Break, {}},
      {SDL_SCANCODE_RETURN, KMOD_LALT, KeyAction::ToggleFullScreen, {}},
      {SDL_SCANCODE_KP_ENTER, KMOD_RALT, KeyAction::ToggleFullScreen, {}},
      {SDL_SCANCODE_SEMICOLON, KMOD_LCTRL, KeyAction::Ignore, {}},
      // Typing keys wait for their text; Right Alt may be AltGr.
      {SDL_SCANCODE_A, 0, KeyAction::Text, {}},
      {SDL_SCANCODE_A, KMOD_LSHIFT | KMOD_CAPS, KeyAction::Text, {}},
      {SDL_SCANCODE_Q, KMOD_RALT, KeyAction::Text, {}},
      {SDL_SCANCODE_SPACE, 0, KeyAction::Text, {}},
  };
  for (const Case& c : cases) {
    const KeyDownMeaning meaning = KeyDownToBios(c.scancode, c.modifiers);
    EXPECT_EQ(meaning.action, c.action) << SDL_GetScancodeName(c.scancode) << " mod " << c.modifiers;
    // The key has a meaning for Press alone; for the other actions the cases leave it empty and it
    // is not compared.
    if (c.action == KeyAction::Press) {
      EXPECT_EQ(meaning.key, c.key) << SDL_GetScancodeName(c.scancode) << " mod " << c.modifiers;
    }
  }
}

TEST(BiosKeys, TextBecomesCodePage437WithTheUsKeyboardsScanCodes) {
  struct Case {
    std::string text;
    SDL_Scancode typed_by;
    std::vector<KeyPress> keys;
  };
  // The scan code follows the character, as on a US keyboard, so 'y' gives 15h even when the key
  // marked Z typed it. The physical key counts on the keypad, and for a character the US keyboard
  // lacks: é typed by the 2 key gets 03h, and £ from an unknown key gets 0. The malformed text is
  // written as two literals because the escape \xFF would otherwise take the following 'a' as
  // another hex digit.
  const std::vector<Case> cases = {
      {"a", SDL_SCANCODE_A, {{'a', 0x1E}}},
      {"A", SDL_SCANCODE_A, {{'A', 0x1E}}},
      {"!", SDL_SCANCODE_1, {{'!', 0x02}}},
      {"?", SDL_SCANCODE_SLASH, {{'?', 0x35}}},
      {" ", SDL_SCANCODE_SPACE, {{' ', 0x39}}},
      {"z", SDL_SCANCODE_UNKNOWN, {{'z', 0x2C}}},        // a key the keymap did not know
      {"y", SDL_SCANCODE_Z, {{'y', 0x15}}},              // a German layout's Y
      {"7", SDL_SCANCODE_KP_7, {{'7', 0x47}}},           // the keypad keeps its own codes
      {"*", SDL_SCANCODE_KP_MULTIPLY, {{'*', 0x37}}},
      {"\xC3\xA9", SDL_SCANCODE_2, {{0x82, 0x03}}},       // é
      {"\xC2\xA3", SDL_SCANCODE_UNKNOWN, {{0x9C, 0x00}}}, // £
      {"\xE2\x82\xAC", SDL_SCANCODE_E, {}},               // the euro sign: none in the code page
      {"ab", SDL_SCANCODE_B, {{'a', 0x1E}, {'b', 0x30}}},
      {"\xFF" "a\xC3", SDL_SCANCODE_A, {{'a', 0x1E}}},    // malformed bytes are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(TextToBios(c.text, c.typed_by), c.keys) << c.text;
}

// --- Without a display ---------------------------------------------------------------------------

// Sets environment variables for one test and puts them back after it.
class ScopedEnvironment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before the change, since setenv may invalidate what getenv returned.
    // An unset variable is kept as nullopt, apart from one set to an empty string.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // Goes backwards so that, for a name set twice, the value from before the first Set is
    // restored last and stays.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(WindowHostOpen, WithoutADisplayGivesNoWindowAndNoErrorSoTheTerminalServes) {
  struct Case {
    const char* display;
    const char* wayland_display;
    const char* driver;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr},
      {"", "", nullptr},
      {":0", nullptr, "dummy"},
      {":0", "wayland-0", "offscreen"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so each case starts from the original environment.
    ScopedEnvironment environment;
    environment.Set("DISPLAY", c.display);
    environment.Set("WAYLAND_DISPLAY", c.wayland_display);
    environment.Set("SDL_VIDEODRIVER", c.driver);
    // Starts filled to prove that Open clears it; an empty error with a null host means that there
    // is simply no display to use.
    std::string error = "stale";
    EXPECT_EQ(WindowHost::Open(error), nullptr) << (c.display ? c.display : "(unset)");
    EXPECT_EQ(error, "");
  }
}

TEST(WindowHostOpen, ADisplayThatCannotBeReachedIsNamedSoTheTerminalServesWithAWord) {
  ScopedEnvironment environment;
  // A display number with no server behind it, so that connecting fails although a display is
  // named.
  environment.Set("DISPLAY", ":98765");
  environment.Set("WAYLAND_DISPLAY", nullptr);
  environment.Set("SDL_VIDEODRIVER", nullptr);
  std::string error;
  EXPECT_EQ(WindowHost::Open(error), nullptr);
  // rfind with position 0 matches at the start of the text only, so the message must begin with
  // the program's name. What follows the bracket is SDL's or the system's wording and is left
  // open.
  EXPECT_EQ(error.rfind(std::string(program_invocation_short_name) +
                            ": cannot open the display :98765 (",
                        0),
            0u)
      << error;
}

}  // namespace
}  // namespace platform
