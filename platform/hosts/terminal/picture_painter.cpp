/*
 * Prepares what the painters draw: the two picture functions pair borrowed pixel indices with a
 * table of 0xRRGGBB colours, and FitPixels computes where such a picture goes on the terminal.
 * Nothing is kept between calls, and the pixels are not copied, so a ShownPicture is usable only
 * while the buffer it points to lives.
 */
#include "platform/hosts/terminal/picture_painter.h"

#include <algorithm>

namespace platform {

ShownPicture VgaPicture(const uint8_t* frame_buffer, const DacPalette& dac) {
  ShownPicture picture;
  picture.pixels = frame_buffer;
  for (size_t i = 0; i < picture.colours.size(); ++i) {
    picture.colours[i] = uint32_t{VgaLevel(dac[i][0])} << 16 |
                         uint32_t{VgaLevel(dac[i][1])} << 8 | VgaLevel(dac[i][2]);
  }
  return picture;
}

std::optional<ShownPicture> PictureOf(const Machine& machine) {
  const std::optional<PictureView> view = machine.Picture();
  if (!view) return std::nullopt;
  ShownPicture picture{view->pixels, view->width, view->height, view->aspect_width,
                       view->aspect_height, {}};
  const DacPalette shown = machine.ShownColours();
  for (size_t i = 0; i < picture.colours.size(); ++i) {
    // Components go in unscaled, unlike in VgaPicture, where a 6-bit 32 becomes 130.
    picture.colours[i] = uint32_t{shown[i][0]} << 16 | uint32_t{shown[i][1]} << 8 | shown[i][2];
  }
  return picture;
}

PixelPlacement FitPixels(const PictureSurface& surface, int usable_rows, bool cell_aligned,
                         int aspect_width, int aspect_height) {
  // An unknown cell size of 0 counts as one pixel, which keeps the divisions below defined.
  const int cell_width = std::max(surface.cell_width_px, 1);
  const int cell_height = std::max(surface.cell_height_px, 1);
  const int rows = usable_rows > 0 ? std::min(usable_rows, surface.cells.rows) : surface.cells.rows;
  const int64_t area_width = int64_t{surface.cells.columns} * cell_width;
  const int64_t area_height = int64_t{rows} * cell_height;
  // The picture's largest side is at most kLargestPicturePx, however large the terminal says it
  // is: pictures are made in memory at their size.
  const int64_t width_bound = std::min<int64_t>(area_width, kLargestPicturePx);
  const int64_t height_bound = std::min<int64_t>(area_height, kLargestPicturePx);
  int64_t width = 0, height = 0;
  // Cross-multiplied to find the limiting side without rounding. For 4:3 in 720 x 480, 2160
  // exceeds 1920, so the height limits and the picture is 640 x 480.
  if (width_bound * aspect_height <= height_bound * aspect_width) {
    width = width_bound;
    height = width_bound * aspect_height / aspect_width;
  } else {
    height = height_bound;
    width = height_bound * aspect_width / aspect_height;
  }
  PixelPlacement placement;
  // Rounding down could leave a side of 0, and KittyPainter::Paint divides by both.
  placement.width_px = static_cast<int>(std::max<int64_t>(width, 1));
  placement.height_px = static_cast<int>(std::max<int64_t>(height, 1));
  // Centred in the whole area, not the capped bounds. With cells 9 pixels wide, a left margin of
  // 40 is cell 4 plus 4 pixels; a cell-aligned picture drops those 4.
  const int64_t left = (area_width - placement.width_px) / 2;
  const int64_t top = (area_height - placement.height_px) / 2;
  placement.left_cell = static_cast<int>(left / cell_width);
  placement.top_cell = static_cast<int>(top / cell_height);
  if (!cell_aligned) {
    placement.x_offset_px = static_cast<int>(left % cell_width);
    placement.y_offset_px = static_cast<int>(top % cell_height);
  }
  return placement;
}

}  // namespace platform
