// Draws the picture of a graphics mode in a terminal as half blocks: each cell shows two pixels
// one above the other (the upper one as the glyph's colour, the lower one as its background),
// in 24-bit colour or, where the terminal has no direct colour, the nearest of xterm's 256 (or of
// the 16 colours, where that is all it has), nearest as the eye judges it.
// The picture is scaled to fit the terminal at the shape of the monitor's picture (4:3 for mode
// 13h, square pixels for a linear frame buffer). Only cells
// whose colours differ from what the terminal shows are written, so a palette change rewrites
// exactly the cells that use the changed entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/terminal/picture_painter.h"

namespace platform {

// None: a terminal without colours, where each cell is an ASCII shade of its pixels' lightness.
enum class ColourDepth { Direct, Indexed256, Indexed16, Indexed8, None };

// Where the picture sits, in cells.
struct PictureGeometry {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  bool operator==(const PictureGeometry&) const = default;
};

// The largest picture of `aspect_width` : `aspect_height` that fits, centred. A cell is taken to be
// twice as tall as wide unless the terminal tells its cell size in pixels (both 0 when it does
// not).
PictureGeometry FitPicture(TerminalSize size, int cell_width_px = 0, int cell_height_px = 0,
                           int aspect_width = 4, int aspect_height = 3);

// The xterm 256-colour index nearest to a colour (the 6 x 6 x 6 cube or the grey ramp), in CIELAB.
uint8_t NearestXtermColour(uint8_t red, uint8_t green, uint8_t blue);
// The nearest of the 16 ANSI colours (0-15, as xterm shows them), in CIELAB.
uint8_t NearestAnsiColour(uint8_t red, uint8_t green, uint8_t blue);

class HalfBlockPainter final : public PicturePainter {
 public:
  // `unicode`: half blocks; else (a locale that is not UTF-8) each cell is a space in the colour
  // of its upper pixel.
  explicit HalfBlockPainter(ColourDepth depth, bool unicode = true)
      : depth_(depth), unicode_(unicode) {}

  void Forget() override { shown_.clear(); }
  using PicturePainter::Paint;
  bool Paint(const ShownPicture& picture, const PictureSurface& surface,
             std::string& out) override {
    return Paint(picture,
                 FitPicture(surface.cells, surface.cell_width_px, surface.cell_height_px,
                            picture.aspect_width, picture.aspect_height),
                 out);
  }
  // The same at a given place.
  bool Paint(const ShownPicture& picture, PictureGeometry geometry, std::string& out);
  bool Paint(const uint8_t* frame_buffer, const DacPalette& dac, PictureGeometry geometry,
             std::string& out) {
    return Paint(VgaPicture(frame_buffer, dac), geometry, out);
  }

 private:
  ColourDepth depth_;
  bool unicode_;
  PictureGeometry geometry_;
  int source_width_ = 0;
  int source_height_ = 0;
  std::vector<uint64_t> shown_;  // per cell: upper colour << 32 | lower colour; empty: unknown
  std::vector<int> source_columns_;
  std::vector<int> source_rows_;  // two per cell row
  // SGR parameters of each palette entry's colour, kept while the colour stays.
  std::array<uint32_t, 256> parameter_colours_{};
  std::array<std::string, 256> foreground_parameters_;
  std::array<std::string, 256> background_parameters_;
  // The nearest terminal colour of each palette entry's colour, kept while the colour stays.
  std::array<uint32_t, 256> nearest_rgb_{};
  std::array<bool, 256> nearest_known_{};
  std::array<uint8_t, 256> nearest_{};
};

}  // namespace platform
