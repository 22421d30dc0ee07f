// A tiny terminal for tests: interprets the output sequences the painters write (cursor
// addressing, SGR colours, erase, UTF-8 glyphs) into a grid, so that tests compare what a terminal
// would show instead of the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

// Serves both as a grid cell and as the pen: the screen keeps one ModelCell of current attributes
// and stores a copy of it, with the glyph filled in, for each character.
struct ModelCell {
  char32_t glyph = U' ';
  // SGR colour as written: 30-37/90-97 style codes for 16 colours, or 0x1000000 | rgb, or
  // 0x2000000 | index for 256 colours; -1 the default.
  int64_t foreground = -1;
  int64_t background = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
};

// Bit 24 lies just above a 24-bit rgb value and bit 25 above that, so the kinds of colour cannot
// be confused: rgb black is 0x1000000, palette entry 0 is 0x2000000, and neither equals -1 or a
// code up to 107.
inline constexpr int64_t kRgbFlag = 0x1000000;
inline constexpr int64_t kIndexedFlag = 0x2000000;

class TerminalScreenModel {
 public:
  TerminalScreenModel(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

  // Row and column are 0-based and are not checked here; the caller keeps them inside the grid.
  const ModelCell& At(int row, int column) const {
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  int glyphs_written() const { return glyphs_written_; }

  void Feed(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const auto c = static_cast<uint8_t>(bytes[at]);
      if (c == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        // The parameters run up to the first byte from 40h to 7Eh, which is the command: for ESC [
        // 5;10H the text passed on is 5;10 and the final byte H.
        size_t end = at + 2;
        while (end < bytes.size() && (static_cast<uint8_t>(bytes[end]) < 0x40 ||
                                      static_cast<uint8_t>(bytes[end]) > 0x7E)) {
          ++end;
        }
        Csi(bytes.substr(at + 2, end - at - 2), bytes[end]);
        at = end + 1;
        continue;
      }
      char32_t cp = c;
      size_t length = 1;
      if (c >= 0xF0) {
        cp = c & 0x07, length = 4;
      } else if (c >= 0xE0) {
        cp = c & 0x0F, length = 3;
      } else if (c >= 0xC0) {
        cp = c & 0x1F, length = 2;
      }
      // Each continuation byte adds six bits: E2 96 88 gives 2, then 96h, then 2588h, the full
      // block.
      for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (bytes[at + i] & 0x3F);
      at += length;
      Put(cp);
    }
  }

 private:
  std::vector<int> Params(std::string_view text) const {
    std::vector<int> params;
    int value = 0;
    bool any = false;
    for (const char ch : text) {
      if (ch == ';') {
        params.push_back(any ? value : 0);
        value = 0;
        any = false;
      } else if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        any = true;
      }
    }
    // The last parameter has no semicolon after it, so it is stored here. Empty text thus gives
    // {0}, which is why the commands may read p[0] unchecked.
    params.push_back(any ? value : 0);
    return params;
  }

  void Csi(std::string_view params_text, char final_byte) {
    if (!params_text.empty() && params_text[0] == '?') return;  // private modes
    const std::vector<int> p = Params(params_text);
    switch (final_byte) {
      case 'H':
        // Positions arrive 1-based, and 0 or a missing value counts as 1: 5;10 gives row 4, column
        // 9.
        row_ = std::max(p[0], 1) - 1;
        column_ = p.size() > 1 ? std::max(p[1], 1) - 1 : 0;
        break;
      case 'C':
        column_ += std::max(p[0], 1);
        break;
      case 'J':
        // Blanks the whole grid whatever the parameter, in the pen's background, and leaves the
        // position alone.
        for (ModelCell& cell : cells_) cell = ModelCell{U' ', -1, pen_.background};
        break;
      case 'm':
        Sgr(p);
        break;
      default:
        break;
    }
  }

  void Sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      const int code = p[i];
      if (code == 0) {
        pen_ = ModelCell{};
      } else if (code == 1) {
        pen_.bold = true;
      } else if (code == 22) {
        pen_.bold = false;
      } else if (code == 4 || code == 24) {
        pen_.underline = code == 4;
      } else if (code == 5 || code == 25) {
        pen_.blink = code == 5;
      } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        pen_.foreground = code;
      } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
        pen_.background = code;
      } else if ((code == 38 || code == 48) && i + 1 < p.size()) {
        int64_t colour = -1;
        // The colour's own numbers must be stepped over, or they would be read as codes: the 4 of
        // 38;5;4 would switch underline on. 38;2;255;128;0 gives 0x1FF8000.
        if (p[i + 1] == 2 && i + 4 < p.size()) {
          colour = kRgbFlag | (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
          i += 4;
        } else if (p[i + 1] == 5 && i + 2 < p.size()) {
          colour = kIndexedFlag | p[i + 2];
          i += 2;
        }
        (code == 38 ? pen_.foreground : pen_.background) = colour;
      }
    }
  }

  void Put(char32_t glyph) {
    // Outside the grid nothing is stored, yet the column and the count still advance; there is no
    // wrap to the next row.
    if (row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_) {
      ModelCell cell = pen_;
      cell.glyph = glyph;
      cells_[static_cast<size_t>(row_ * columns_ + column_)] = cell;
    }
    ++column_;
    ++glyphs_written_;
  }

  int columns_;
  int rows_;
  std::vector<ModelCell> cells_;
  ModelCell pen_;
  int row_ = 0;
  int column_ = 0;
  int glyphs_written_ = 0;
};

}  // namespace platform::testing
