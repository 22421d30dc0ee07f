// The window host's parts that need no display: the font, the two screen renderers, the 4:3
// stretch and the key translation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/hosts/window/bios_keys.h"
#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/vga_picture_renderer.h"
#include "platform/hosts/window/vga_text_renderer.h"
#include "platform/hosts/window/window_host.h"

namespace platform {
namespace {

// --- Font --------------------------------------------------------------------------------------

// A PSF1 font of 256 glyphs where glyph g has every row equal to g, and a Unicode table built
// from `entries` (one list of 16-bit values per glyph, FFFFh added after each).
std::vector<uint8_t> MakePsf1(uint8_t mode, uint8_t height,
                              const std::vector<std::vector<uint16_t>>& entries) {
  std::vector<uint8_t> bytes = {0x36, 0x04, mode, height};
  for (int glyph = 0; glyph < 256; ++glyph) bytes.insert(bytes.end(), height, static_cast<uint8_t>(glyph));
  for (int glyph = 0; glyph < 256; ++glyph) {
    std::vector<uint16_t> values;
    if (glyph < static_cast<int>(entries.size())) values = entries[static_cast<size_t>(glyph)];
    values.push_back(0xFFFF);
    for (const uint16_t v : values) {
      bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return bytes;
}

TEST(Psf1Font, GlyphsFollowTheUnicodeTableNotTheFontOrder) {
  std::vector<std::vector<uint16_t>> table(256);
  table[3] = {U'A'};
  table[7] = {0x2588, U'B'};            // full block and 'B' share glyph 7
  table[9] = {0xFFFE, U'C', 0x0301};    // only a sequence: C is not claimed
  table[10] = {U'A'};                   // a later claim of 'A' loses
  table[11] = {U'?'};
  std::string error;
  const auto font = ParsePsf1Font(MakePsf1(0x02, 16, table), error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs['A'][0], 3);
  EXPECT_EQ(font->glyphs['B'][15], 7);
  EXPECT_EQ(font->glyphs[0xDB][0], 7);
  EXPECT_EQ(font->glyphs['C'][0], 11) << "a character the font lacks shows as '?'";
}

TEST(Psf1Font, RefusesWhatIsNotAnEightBySixteenFontWithATable) {
  const std::vector<std::vector<uint16_t>> table = {{U'A'}};
  std::vector<uint8_t> cut = MakePsf1(0x02, 16, table);
  cut.resize(1000);
  const std::vector<std::tuple<std::vector<uint8_t>, std::string>> cases = {
      {{0x00, 0x00, 0x02, 0x10}, "not a PSF1"},
      {MakePsf1(0x02, 14, table), "not 8 x 16"},
      {MakePsf1(0x00, 16, table), "no Unicode table"},
      {cut, "cut short"},
      {MakePsf1(0x02, 16, {}), "table is empty"},
  };
  for (const auto& [bytes, why] : cases) {
    std::string error;
    EXPECT_FALSE(ParsePsf1Font(bytes, error)) << why;
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
}

TEST(Psf1Font, ReadsGzipAndPlainFilesAndNamesAMissingOne) {
  const std::filesystem::path folder = testing::TempDir();
  std::vector<std::vector<uint16_t>> table(256);
  table[5] = {U'x'};
  const std::vector<uint8_t> bytes = MakePsf1(0x02, 16, table);
  const std::string plain = (folder / "plain.psf").string();
  const std::string packed = (folder / "packed.psf.gz").string();
  std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(gz);

  std::string error;
  for (const std::string& path : {plain, packed}) {
    const auto font = LoadPsf1Font(path, error);
    ASSERT_TRUE(font) << path << ": " << error;
    EXPECT_EQ(font->glyphs['x'][0], 5);
  }
  const std::string missing = (folder / "missing.psf.gz").string();
  EXPECT_FALSE(LoadPsf1Font(missing, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
}

TEST(Psf1Font, DebianConsoleFontCoversCodePage437) {
  std::string error;
  const auto font = LoadPsf1Font(kDefaultTextFontPath, error);
  if (!font) GTEST_SKIP() << error;
  const auto blank = [](const std::array<uint8_t, kGlyphHeight>& glyph) {
    for (const uint8_t row : glyph) {
      if (row != 0) return false;
    }
    return true;
  };
  for (int byte = 0; byte < 256; ++byte) {
    const bool should_be_blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
    EXPECT_EQ(blank(font->glyphs[static_cast<size_t>(byte)]), should_be_blank) << "byte " << byte;
  }
  for (int line = 0; line < kGlyphHeight; ++line) EXPECT_EQ(font->glyphs[0xDB][static_cast<size_t>(line)], 0xFF);
  EXPECT_NE(font->glyphs['A'], font->glyphs[0x8E]) << "A and A-umlaut";
  EXPECT_NE(font->glyphs[0xF9], font->glyphs[0xFA]) << "the two centred dots";
}

// --- Text screen -------------------------------------------------------------------------------

class TextScreenTest : public testing::Test {
 protected:
  TextScreenTest() : cells(4000, 0) {
    // Glyph 'X': only the leftmost dot of every line, so fore- and background both show.
    for (auto& line : font.glyphs['X']) line = 0x80;
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    const size_t at = static_cast<size_t>(row * 80 + column) * 2;
    cells[at] = character;
    cells[at + 1] = attribute;
  }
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
  EXPECT_EQ(screen.At(40, 48), 0x555555u);
  EXPECT_EQ(screen.At(41, 48), 0xAA0000u);
  EXPECT_EQ(screen.At(8, 0), 0x000000u) << "a blank shows its background";
}

TEST_F(TextScreenTest, BlinkingCharactersHideInTheOffPhaseAndTheCursorUnderlines) {
  Put(2, 1, 'X', 0x9F);  // blinking white on blue
  Put(3, 1, 'X', 0x1F);  // the same, not blinking
  const RgbImage on = Render(true);
  const RgbImage off = Render(false);
  EXPECT_EQ(on.At(16, 16), 0xFFFFFFu);
  EXPECT_EQ(off.At(16, 16), 0x0000AAu);
  EXPECT_EQ(off.At(24, 16), 0xFFFFFFu);

  const RgbImage cursor = Render(false, true, 2, 1);
  for (int line = 0; line < 16; ++line) {
    const bool underline = line == kCursorFirstLine || line == kCursorLastLine;
    for (int dot = 0; dot < 8; ++dot) {
      EXPECT_EQ(cursor.At(16 + dot, 16 + line), underline ? 0xFFFFFFu : off.At(16 + dot, 16 + line))
          << "dot " << dot << " line " << line;
    }
  }
  EXPECT_EQ(cursor.At(24 + 4, 16 + kCursorFirstLine), off.At(24 + 4, 16 + kCursorFirstLine));
}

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
}

// --- Picture -----------------------------------------------------------------------------------

TEST(Picture, ShowsTheLowSixBitsOfEachDacComponent) {
  const std::vector<std::pair<uint8_t, uint8_t>> cases = {
      {0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}, {64, 0}, {100, 146}, {255, 255}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(DacComponentTo8Bit(value), shown) << int(value);

  std::vector<uint8_t> frame(kFrameBufferBytes, 0);
  frame[319] = 200;
  frame[199 * 320] = 1;
  DacPalette dac{};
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

TEST(MonitorArea, WindowStartsAtTheLargestWholeMultipleThatFits) {
  EXPECT_EQ(WindowScaleToFit(1280, 1024), 2);
  EXPECT_EQ(WindowScaleToFit(1920, 1040), 2);
  EXPECT_EQ(WindowScaleToFit(3840, 2160), 4);
  EXPECT_EQ(WindowScaleToFit(1279, 1024), 1);
  EXPECT_EQ(WindowScaleToFit(300, 200), 1);
}

TEST(MonitorArea, StretchShowsTheDotUnderEachPixelsCentre) {
  RgbImage source(4, 5);
  for (size_t i = 0; i < source.pixels.size(); ++i) source.pixels[i] = static_cast<uint32_t>(i);
  EXPECT_EQ(StretchNearest(source, 4, 5), source);

  // 5 rows to 6: the centres of rows 2 and 3 both fall on source row 2.
  const RgbImage taller = StretchNearest(source, 8, 6);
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
    for (int x = 0; x < 320; ++x) picture.pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint32_t>(y << 16 | x);
  }
  const RgbImage shown = StretchNearest(picture, 640, 480);
  std::vector<int> copies(200, 0);
  for (int y = 0; y < 480; ++y) {
    const uint32_t first = shown.At(0, y);
    ++copies[first >> 16];
    if (y > 0) {
      EXPECT_GE(first >> 16, shown.At(0, y - 1) >> 16);
    }
    for (int x = 0; x < 640; ++x) ASSERT_EQ(shown.At(x, y), (first & 0xFFFF0000u) | static_cast<uint32_t>(x / 2));
  }
  for (const int n : copies) EXPECT_TRUE(n == 2 || n == 3) << n;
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
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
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
      {":98765", nullptr, nullptr},  // a display that cannot be reached
  };
  for (const Case& c : cases) {
    ScopedEnvironment environment;
    environment.Set("DISPLAY", c.display);
    environment.Set("WAYLAND_DISPLAY", c.wayland_display);
    environment.Set("SDL_VIDEODRIVER", c.driver);
    std::string error = "stale";
    EXPECT_EQ(WindowHost::Open(error), nullptr) << (c.display ? c.display : "(unset)");
    EXPECT_EQ(error, "");
  }
}

}  // namespace
}  // namespace platform
