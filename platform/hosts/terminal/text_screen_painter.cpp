/*
 * Turns text cells into terminal escape sequences, writing only those that changed. Paint compares
 * each visible cell with the copy kept from earlier paints, moves the cursor, sets the style and
 * appends the glyph. Without colours the style goes through PlainStyleOf and AppendPlainStyle
 * instead. The copy is keyed by screen cell alone, so a caller that changes the offsets or
 * `monochrome` must call Forget first, or unchanged cells keep their old place or look.
 */
#include "platform/hosts/terminal/text_screen_painter.h"

#include <algorithm>
#include <array>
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

// The lightness of each PC colour as the VGA shows it (0.299 R + 0.587 G + 0.114 B).
constexpr std::array<uint8_t, 16> kLightness = {0,   19,  100, 119, 51,  70,  101, 170,
                                                85,  104, 185, 204, 135, 154, 235, 255};

void AppendPlainStyle(std::string& out, const PlainStyle& style) {
  // The leading 0 resets every attribute, so the sequence is complete whatever style came before:
  // bold and reverse give ESC[0;1;7m.
  out += "\x1b[0";
  if (style.bold) out += ";1";
  if (style.underline) out += ";4";
  if (style.blink) out += ";5";
  if (style.reverse) out += ";7";
  out += 'm';
}

}  // namespace

PlainStyle PlainStyleOf(const TextStyle& style) {
  return PlainStyle{
      .bold = style.foreground >= 8,
      .reverse = kLightness[style.background & 7] > kLightness[style.foreground & 15],
      .blink = style.blink,
      .underline = style.underline,
      .hidden = style.foreground == style.background,
  };
}

bool TextScreenPainter::Paint(std::span<const uint8_t> cells, bool monochrome, TerminalSize size,
                              std::string& out, int left, int top, int first_row,
                              int first_column) {
  const size_t start = out.size();
  sequences::CursorTrack cursor;
  // Empty at the start of each paint, so the first cell written assumes no style left over.
  std::optional<TextStyle> current;
  // Zero or negative when the offset lies past the terminal's edge; the loops then draw nothing.
  const int rows = std::min(size.rows - top, kTextRows - first_row);
  const int columns = std::min(size.columns - left, kTextColumns - first_column);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t index =
          static_cast<size_t>((first_row + row) * kTextColumns + first_column + column);
      const auto cell = static_cast<uint16_t>(cells[index * 2] | (cells[index * 2 + 1] << 8));
      if (known_ && shown_[index] == cell) continue;
      shown_[index] = cell;
      cursor.MoveTo(out, top + row, left + column);
      const TextStyle style = StyleOfAttribute(static_cast<uint8_t>(cell >> 8), monochrome);
      auto character = static_cast<uint8_t>(cell & 0xFF);
      if (colours_) {
        AppendTextStyle(out, current ? &*current : nullptr, style, bright_colours_);
      } else {
        const PlainStyle plain = PlainStyleOf(style);
        if (!current || PlainStyleOf(*current) != plain) AppendPlainStyle(out, plain);
        // Blanked only in the output: shown_ keeps the real cell for the next comparison.
        if (plain.hidden) character = ' ';
      }
      current = style;
      AppendGlyph(out, character, unicode_);
      cursor.Advance(size.columns);
    }
  }
  // Cells beyond a small terminal are written when it grows: a resize forgets everything.
  known_ = true;
  return out.size() != start;
}

}  // namespace platform
