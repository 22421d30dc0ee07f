// How the terminal host draws the 320 x 200 picture of mode 13h: one painter per way a terminal
// can show it (half blocks in colour, sixel graphics, the kitty graphics protocol), all behind
// this interface, plus the placement they share: the largest 4:3 picture that fits, centred, the
// rest black.
#pragma once

#include <cstdint>
#include <string>

#include "platform/hosts/terminal/text_screen_painter.h"
#include "platform/machine.h"

namespace platform {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// What the VGA shows for a DAC component: its low 6 bits, scaled to 0-255.
constexpr uint8_t VgaLevel(uint8_t component) {
  return static_cast<uint8_t>(((component & 63) * 255 + 31) / 63);
}

// The terminal the picture goes to: its cells, and each cell's size in pixels (0 when unknown).
struct PictureSurface {
  TerminalSize cells;
  int cell_width_px = 0;
  int cell_height_px = 0;
  bool operator==(const PictureSurface&) const = default;
};

// Where the picture sits in a terminal that draws pixels: its top left cell, how far into that
// cell it starts, and its size, all in pixels but the cell.
struct PixelPlacement {
  int left_cell = 0;
  int top_cell = 0;
  int x_offset_px = 0;
  int y_offset_px = 0;
  int width_px = 0;
  int height_px = 0;
  bool operator==(const PixelPlacement&) const = default;
};

// The largest 4:3 picture within the first `usable_rows` rows of `surface` (all when 0), centred
// to the pixel; `cell_aligned` puts its top left corner on a cell's corner instead (sixel images
// start where the cursor is). The surface must know its cell size.
PixelPlacement FitPixels(const PictureSurface& surface, int usable_rows = 0,
                         bool cell_aligned = false);

class PicturePainter {
 public:
  virtual ~PicturePainter() = default;

  // The terminal was cleared: the next paint draws everything.
  virtual void Forget() = 0;
  // Appends what brings the terminal from what it shows to the picture in `frame_buffer` (320 x
  // 200 palette indices) with the colours of `dac`. Returns whether anything changed.
  virtual bool Paint(const uint8_t* frame_buffer, const DacPalette& dac,
                     const PictureSurface& surface, std::string& out) = 0;
  // What takes the picture off the terminal before text is shown again (empty when clearing the
  // screen does).
  virtual std::string Removal() const { return {}; }
};

}  // namespace platform
