// A picture being drawn: 320 x 200 palette indices, writes outside the picture dropped.
#pragma once

#include <cstdint>

#include "tools/fli_writer/fli_writer.h"

namespace animations {

// Holds one picture and draws points, rectangles and discs into it, later shapes covering earlier
// ones. The shapes go through Set, so they may hang over an edge.
class Canvas {
 public:
  explicit Canvas(uint8_t background = 0) : pixels_(fli_writer::kPixels, background) {}

  void Set(int x, int y, uint8_t index) {
    // Without the check on x, column 320 would land on the next row's first pixel.
    if (x < 0 || x >= fli_writer::kWidth || y < 0 || y >= fli_writer::kHeight) return;
    pixels_[static_cast<size_t>(y * fli_writer::kWidth + x)] = index;
  }
  void FillRect(int x, int y, int width, int height, uint8_t index) {
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) Set(column, row, index);
    }
  }
  // Spans 2 * radius + 1 pixels; radius 1 gives a plus of 5.
  void FillDisc(int centre_x, int centre_y, int radius, uint8_t index) {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        if (dx * dx + dy * dy <= radius * radius) Set(centre_x + dx, centre_y + dy, index);
      }
    }
  }

  const fli_writer::Picture& picture() const { return pixels_; }

 private:
  fli_writer::Picture pixels_;
};

}  // namespace animations
