#include "platform/hosts/terminal/text_screen_painter.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

void AppendGlyph(std::string& out, uint8_t character, bool unicode) {
  // 00h and FFh show as blanks; a no-break space would be copied out of the terminal as one.
  if (character == 0x00 || character == 0xFF) character = ' ';
  if (unicode) {
    AppendUtf8(out, Cp437ToUnicode(character));
  } else {
    out += Cp437ToAscii(character);
  }
}

}  // namespace

bool TextScreenPainter::Paint(std::span<const uint8_t> cells, bool monochrome, TerminalSize size,
                              std::string& out, int left, int top) {
  const size_t start = out.size();
  sequences::CursorTrack cursor;
  std::optional<TextStyle> current;
  const int rows = std::min(size.rows - top, kTextRows);
  const int columns = std::min(size.columns - left, kTextColumns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t index = static_cast<size_t>(row * kTextColumns + column);
      const auto cell = static_cast<uint16_t>(cells[index * 2] | (cells[index * 2 + 1] << 8));
      if (known_ && shown_[index] == cell) continue;
      shown_[index] = cell;
      cursor.MoveTo(out, top + row, left + column);
      const TextStyle style = StyleOfAttribute(static_cast<uint8_t>(cell >> 8), monochrome);
      AppendTextStyle(out, current ? &*current : nullptr, style, bright_colours_);
      current = style;
      AppendGlyph(out, static_cast<uint8_t>(cell & 0xFF), unicode_);
      cursor.Advance(size.columns);
    }
  }
  // Cells beyond a small terminal are written when it grows: a resize forgets everything.
  known_ = true;
  return out.size() != start;
}

}  // namespace platform
