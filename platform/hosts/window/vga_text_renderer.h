// Draws the VGA's 80 x 25 text screen as the monitor shows it: 640 x 400 dots, each cell 8 x 16
// from the code page 437 font, the 16 text colours, attribute bit 7 as blink and the cursor as an
// underline in the cell's foreground colour. The window host and its tests draw with this alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/rgb_image.h"
#include "platform/machine.h"

namespace platform {

inline constexpr int kTextScreenWidth = 640;
inline constexpr int kTextScreenHeight = 400;

// The VGA's 16 text colours as its default palette shows them (6 brown AA5500h, 8 dark grey
// 555555h, 15 white FFFFFFh).
extern const std::array<uint32_t, 16> kVgaTextColours;

// Blinking and the cursor run on the VGA's frame counter at 70 frames a second: blinking
// characters show for 16 frames and hide for 16, the cursor shows for 8 and hides for 8.
inline constexpr int kVgaFramesPerSecond = 70;
inline constexpr int kBlinkHalfPeriodFrames = 16;
inline constexpr int kCursorHalfPeriodFrames = 8;
// The scan lines of the cell that the cursor covers in mode 03h (the BIOS default shape on a VGA).
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;

struct TextScreenState {
  std::span<const uint8_t> cells;  // 80 x 25 (character, attribute) pairs: 4,000 bytes
  int cursor_column = 0;           // 0-based
  int cursor_row = 0;
  bool cursor_shown = false;       // visible and in its "on" half
  bool blink_on = true;            // blinking characters in their "on" half
};

struct BlinkPhases {
  bool characters_on = true;
  bool cursor_on = true;
};
// The phases `elapsed_ms` after the window opened.
BlinkPhases BlinkPhasesAt(uint64_t elapsed_ms);
// The first moment after `elapsed_ms` (in ms after the window opened) at which BlinkPhasesAt
// changes what is shown: the cursor's phase, or where no cursor is shown, the characters'.
uint64_t NextBlinkChangeMs(uint64_t elapsed_ms, bool cursor_shown);

// Draws the screen into `out` (resized to 640 x 400), or only its text rows [first_row,
// end_row) where `out` holds the rest already.
void RenderTextScreen(const TextScreenState& screen, const Cp437Font& font, RgbImage& out,
                      int first_row = 0, int end_row = kTextRows);

// One line of code page 437 text in `colour` on black, from the left of `out` (resized to
// `width` x 16 dots); what does not fit is cut off.
void RenderTextLine(std::string_view text, const Cp437Font& font, uint32_t colour, int width,
                    RgbImage& out);

}  // namespace platform
