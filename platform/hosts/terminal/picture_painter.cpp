#include "platform/hosts/terminal/picture_painter.h"

#include <algorithm>

namespace platform {

PixelPlacement FitPixels(const PictureSurface& surface, int usable_rows, bool cell_aligned) {
  const int cell_width = std::max(surface.cell_width_px, 1);
  const int cell_height = std::max(surface.cell_height_px, 1);
  const int rows = usable_rows > 0 ? std::min(usable_rows, surface.cells.rows) : surface.cells.rows;
  const int area_width = surface.cells.columns * cell_width;
  const int area_height = rows * cell_height;
  PixelPlacement placement;
  if (area_width * 3 <= area_height * 4) {
    placement.width_px = area_width;
    placement.height_px = area_width * 3 / 4;
  } else {
    placement.height_px = area_height;
    placement.width_px = area_height * 4 / 3;
  }
  placement.width_px = std::max(placement.width_px, 1);
  placement.height_px = std::max(placement.height_px, 1);
  const int left = (area_width - placement.width_px) / 2;
  const int top = (area_height - placement.height_px) / 2;
  placement.left_cell = left / cell_width;
  placement.top_cell = top / cell_height;
  if (!cell_aligned) {
    placement.x_offset_px = left % cell_width;
    placement.y_offset_px = top % cell_height;
  }
  return placement;
}

}  // namespace platform
