/*
 * Draws text cells into a 640 x 400 image and works out the blink phases from elapsed time. Both
 * blink functions count the same 70 Hz frames, so the moment NextBlinkChangeMs gives is one at
 * which BlinkPhasesAt already reports the new phase. The drawing keeps no state: phases and cursor
 * come in with the screen.
 */
#include "platform/hosts/window/vga_text_renderer.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform {

// Index bits 0, 1 and 2 add AAh of blue, green and red, and bit 3 adds 55h to all three. Entry 6
// departs from this with green at 55h.
const std::array<uint32_t, 16> kVgaTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

BlinkPhases BlinkPhasesAt(uint64_t elapsed_ms) {
  // At 300 ms the frame is 21: 21 / 16 = 1 is odd, so characters are hidden, while 21 / 8 = 2 is
  // even, so the cursor shows.
  const uint64_t frame = elapsed_ms * kVgaFramesPerSecond / 1000;
  return BlinkPhases{
      .characters_on = (frame / kBlinkHalfPeriodFrames) % 2 == 0,
      .cursor_on = (frame / kCursorHalfPeriodFrames) % 2 == 0,
  };
}

uint64_t NextBlinkChangeMs(uint64_t elapsed_ms, bool cursor_shown) {
  // The cursor's period serves for both, since 16 is a multiple of 8 and each character change
  // falls on a cursor change.
  const uint64_t half_period = cursor_shown ? kCursorHalfPeriodFrames : kBlinkHalfPeriodFrames;
  const uint64_t frame = elapsed_ms * kVgaFramesPerSecond / 1000;
  const uint64_t next_change = (frame / half_period + 1) * half_period;
  // Rounded up: from 300 ms the next cursor change is frame 24, at 343 ms. Rounded down, 342 ms
  // would still be frame 23 and a waiting caller would wake too early.
  return (next_change * 1000 + kVgaFramesPerSecond - 1) / kVgaFramesPerSecond;
}

void RenderTextScreen(const TextScreenState& screen, const Cp437Font& font, RgbImage& out,
                      int first_row, int end_row) {
  if (out.width != kTextScreenWidth || out.height != kTextScreenHeight) {
    out = RgbImage(kTextScreenWidth, kTextScreenHeight);
    // A new image is black, so a partial redraw would leave the other rows empty.
    first_row = 0;
    end_row = kTextRows;
  }
  for (int row = std::max(first_row, 0); row < std::min(end_row, kTextRows); ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const size_t cell = static_cast<size_t>(row * kTextColumns + column) * 2;
      // Cells beyond the end of the span are drawn as grey-on-black spaces.
      const uint8_t character = cell + 1 < screen.cells.size() ? screen.cells[cell] : 0x20;
      const uint8_t attribute = cell + 1 < screen.cells.size() ? screen.cells[cell + 1] : 0x07;
      const uint32_t foreground = kVgaTextColours[attribute & 0x0F];
      // Three bits only, as bit 7 is blink: 9Eh is blinking yellow on blue.
      const uint32_t background = kVgaTextColours[(attribute >> 4) & 0x07];
      const bool hidden = (attribute & 0x80) != 0 && !screen.blink_on;
      const bool has_cursor = screen.cursor_shown && row == screen.cursor_row &&
                              column == screen.cursor_column;
      const auto& glyph = font.glyphs[character];
      for (int line = 0; line < kGlyphHeight; ++line) {
        uint8_t bits = hidden ? 0 : glyph[static_cast<size_t>(line)];
        // Set after the blink, so the cursor stays visible in a hidden character's cell.
        if (has_cursor && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
        uint32_t* dots = &out.pixels[static_cast<size_t>(row * kGlyphHeight + line) *
                                         kTextScreenWidth +
                                     static_cast<size_t>(column * kGlyphWidth)];
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
          dots[dot] = (bits & (0x80 >> dot)) != 0 ? foreground : background;
        }
      }
    }
  }
}

void RenderTextLine(std::string_view text, const Cp437Font& font, uint32_t colour, int width,
                    RgbImage& out) {
  out = RgbImage(std::max(width, 1), kGlyphHeight);
  // Only whole characters are drawn: a width of 20 takes two and leaves 4 dots black.
  for (size_t i = 0; i < text.size() && static_cast<int>(i + 1) * kGlyphWidth <= width; ++i) {
    // The cast keeps characters from 80h up from becoming negative indices where char is signed.
    const auto& glyph = font.glyphs[static_cast<uint8_t>(text[i])];
    for (int line = 0; line < kGlyphHeight; ++line) {
      uint32_t* dots = &out.pixels[static_cast<size_t>(line * out.width) + i * kGlyphWidth];
      for (int dot = 0; dot < kGlyphWidth; ++dot) {
        if ((glyph[static_cast<size_t>(line)] & (0x80 >> dot)) != 0) dots[dot] = colour;
      }
    }
  }
}

}  // namespace platform
