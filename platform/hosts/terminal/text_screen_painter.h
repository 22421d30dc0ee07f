// Draws the PC's 80 x 25 text screen in a terminal: code page 437 glyphs as Unicode, the PC's 16
// text colours as the terminal's 16, the blink bit as blinking. Only cells that differ from what
// the terminal already shows are written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/machine.h"
#include "platform/text_style.h"

namespace platform {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  bool operator==(const TerminalSize&) const = default;
};

// How a cell looks on a terminal without colours.
struct PlainStyle {
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool underline = false;
  bool hidden = false;  // text in its own background's colour: a blank
  bool operator==(const PlainStyle&) const = default;
};
// Reverse where the background is lighter than the text (a lightbar), bold where the text is
// bright, blink and underline as they are.
PlainStyle PlainStyleOf(const TextStyle& style);

class TextScreenPainter {
 public:
  // `unicode`: the glyphs as Unicode in UTF-8; else their ASCII stand-ins (Cp437ToAscii).
  // `colours` false: a terminal without colours, where each cell gets the attributes that set it
  // apart (PlainStyleOf).
  explicit TextScreenPainter(bool bright_colours, bool unicode = true, bool colours = true)
      : bright_colours_(bright_colours), unicode_(unicode), colours_(colours) {}

  // The terminal was cleared: the next paint writes every cell.
  void Forget() { known_ = false; }

  // Appends what brings the terminal (of `size`; cells beyond it are left out) from what it shows
  // to `cells`: 80 x 25 pairs of (character, attribute) bytes, the screen's cell (`first_column`,
  // `first_row`) at the terminal's cell (`left`, `top`). Returns whether anything changed.
  bool Paint(std::span<const uint8_t> cells, bool monochrome, TerminalSize size, std::string& out,
             int left = 0, int top = 0, int first_row = 0, int first_column = 0);

 private:
  bool bright_colours_;
  bool unicode_;
  bool colours_;
  bool known_ = false;
  std::array<uint16_t, kTextColumns * kTextRows> shown_{};
};

}  // namespace platform
