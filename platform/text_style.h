// How a cell of the PC's text screen looks in a terminal: its attribute byte as the adapter shows
// it, and the SGR sequence that gives a terminal that look. The terminal host paints its text
// screen with these, and the program's last text screen is written in them where standard
// output is a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// How a cell looks, whichever adapter produced it. Colours are PC colour numbers.
struct TextStyle {
  uint8_t foreground = 7;  // 0-15
  uint8_t background = 0;  // 0-7
  bool blink = false;
  bool underline = false;
  bool operator==(const TextStyle&) const = default;
};

// Colour adapter: the attribute's bits as they are. Monochrome adapter: normal, intense, reverse,
// underline and invisible, as an MDA shows them.
TextStyle StyleOfAttribute(uint8_t attribute, bool monochrome);

// The SGR sequence that takes the terminal from `from` (nullptr: unknown) to `to`.
// `bright_colours`: the terminal has colours 8-15 (SGR 90-97); else bold brightens.
void AppendTextStyle(std::string& out, const TextStyle* from, const TextStyle& to,
                     bool bright_colours);

}  // namespace platform
