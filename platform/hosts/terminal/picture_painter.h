// How the terminal host draws the picture of a graphics mode (mode 13h's 320 x 200, or a linear
// frame buffer of any size): one painter per way a terminal can show it (half blocks in colour,
// sixel graphics, the kitty graphics protocol), all behind this interface, plus the placement they
// share: the largest picture of the monitor's shape (4:3 for mode 13h, square pixels for a linear
// frame buffer) that fits, centred, the rest black.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

// A picture as the display shows it: the palette indices, row by row, each index's colour as
// 0xRRGGBB, and the shape of the monitor's picture.
struct ShownPicture {
  const uint8_t* pixels = nullptr;
  int width = kPictureWidth;
  int height = kPictureHeight;
  int aspect_width = 4;
  int aspect_height = 3;
  std::array<uint32_t, 256> colours{};
};

// Mode 13h's picture in `frame_buffer` (320 x 200 indices) with the colours of a 6-bit `dac`.
ShownPicture VgaPicture(const uint8_t* frame_buffer, const DacPalette& dac);
// The machine's picture in the colours its DAC shows (6 or 8 bits); nullopt in a text mode.
std::optional<ShownPicture> PictureOf(const Machine& machine);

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

// The longest side a picture drawn in pixels may have: an 8K screen's width and a little more.
inline constexpr int kLargestPicturePx = 8192;

// The largest picture of `aspect_width` : `aspect_height` within the first `usable_rows` rows of
// `surface` (all when 0), centred to the pixel; `cell_aligned` puts its top left corner on a
// cell's corner instead (sixel images start where the cursor is), and neither side is longer than
// kLargestPicturePx. The surface must know its cell size.
PixelPlacement FitPixels(const PictureSurface& surface, int usable_rows = 0,
                         bool cell_aligned = false, int aspect_width = 4, int aspect_height = 3);

class PicturePainter {
 public:
  virtual ~PicturePainter() = default;

  // The terminal was cleared: the next paint draws everything.
  virtual void Forget() = 0;
  // Appends what brings the terminal from what it shows to `picture`. Returns whether anything
  // changed.
  virtual bool Paint(const ShownPicture& picture, const PictureSurface& surface,
                     std::string& out) = 0;
  // The same for mode 13h's picture in `frame_buffer` with the colours of a 6-bit `dac`.
  bool Paint(const uint8_t* frame_buffer, const DacPalette& dac, const PictureSurface& surface,
             std::string& out) {
    return Paint(VgaPicture(frame_buffer, dac), surface, out);
  }
  // What takes the picture off the terminal before text is shown again (empty when clearing the
  // screen does).
  virtual std::string Removal() const { return {}; }
};

}  // namespace platform
