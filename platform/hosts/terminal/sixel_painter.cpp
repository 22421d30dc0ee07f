/*
 * Turns an indexed picture into sixel images, sending after the first frame only the bands of cell
 * rows that differ. Each paint first fixes the place and the register of every palette index, then
 * compares the frame with the copy kept from the last paint, and finally scales and encodes each
 * changed run into the caller's string. The kept copy stands for what the terminal shows, so
 * Forget must be called whenever the screen is cleared.
 */
#include "platform/hosts/terminal/sixel_painter.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

// Weighted so that green counts most and red least. Colours are 0xRRGGBB with a zero top byte,
// since red is not masked; the largest result, 9 * 255 * 255 = 585225, fits an int.
int SquaredDistance(uint32_t p, uint32_t q) {
  const int r = static_cast<int>(p >> 16) - static_cast<int>(q >> 16);
  const int g = static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((q >> 8) & 0xFF);
  const int b = static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF);
  return 2 * r * r + 4 * g * g + 3 * b * b;
}

}  // namespace

PixelPlacement SixelPainter::Place(const PictureSurface& surface, int aspect_width,
                                   int aspect_height) {
  const int rows = surface.cells.rows;
  PixelPlacement placement = FitPixels(surface, rows - 1, true, aspect_width, aspect_height);
  // Adding half a cell rounds to the nearest one: 25 free pixels with cells of 10 give cell 3, 24
  // give 2. The upper limit matters near the bottom: 25 rows of 20 pixels and a height of 470
  // leave 15 above, which rounds to row 1, but only 10 pixels are spare above the last row, so the
  // picture starts at row 0.
  const auto nearest_cell = [](int64_t free_px, int cell_px, int64_t last_cell) {
    return static_cast<int>(std::clamp<int64_t>((free_px + cell_px / 2) / cell_px, 0,
                                                 std::max<int64_t>(last_cell, 0)));
  };
  // At least 1, as both are divisors below.
  const int cell_width = std::max(surface.cell_width_px, 1);
  const int cell_height = std::max(surface.cell_height_px, 1);
  const int64_t area_width = int64_t{surface.cells.columns} * cell_width;
  const int64_t above_last_row = int64_t{rows - 1} * cell_height;
  placement.left_cell = nearest_cell((area_width - placement.width_px) / 2, cell_width,
                                     (area_width - placement.width_px) / cell_width);
  placement.top_cell =
      nearest_cell((int64_t{rows} * cell_height - placement.height_px) / 2, cell_height,
                   (above_last_row - placement.height_px) / cell_height);
  return placement;
}

SixelPainter::SixelPainter(int colour_registers)
    : register_count_(std::clamp(colour_registers, 2, 256)) {
  // With 256 registers this identity mapping is never changed; with fewer, AssignRegisters
  // rewrites every entry for each frame.
  std::iota(register_of_.begin(), register_of_.end(), 0);
}

void SixelPainter::AssignRegisters(const uint8_t* pixels, size_t count,
                                   const std::array<uint32_t, 256>& colours) {
  if (register_count_ >= 256) {
    register_colours_ = colours;  // the index is the register
    return;
  }
  std::array<int, 256> uses{};
  for (size_t i = 0; i < count; ++i) ++uses[pixels[i]];
  std::array<uint8_t, 256> order{};
  std::iota(order.begin(), order.end(), 0);
  // Stable, so indices used equally often stay in index order and the mapping does not shift among
  // them; a shifted mapping makes Paint send the whole picture.
  std::stable_sort(order.begin(), order.end(),
                   [&uses](uint8_t a, uint8_t b) { return uses[a] > uses[b]; });
  const int kept = register_count_;
  for (int r = 0; r < kept; ++r) {
    register_of_[order[r]] = static_cast<uint8_t>(r);
    register_colours_[r] = colours[order[r]];
  }
  // Indices the frame does not use are mapped too, so no entry is left over from an earlier frame.
  for (int i = kept; i < 256; ++i) {
    const uint8_t index = order[i];
    int best = 0;
    for (int r = 1; r < kept; ++r) {
      // On equal distance the lower register stays, which holds the more used colour.
      if (SquaredDistance(colours[index], register_colours_[r]) <
          SquaredDistance(colours[index], register_colours_[best])) {
        best = r;
      }
    }
    register_of_[index] = static_cast<uint8_t>(best);
  }
}

bool SixelPainter::Paint(const ShownPicture& picture, const PictureSurface& surface,
                         std::string& out) {
  const PixelPlacement placement = Place(surface, picture.aspect_width, picture.aspect_height);
  const std::array<uint32_t, 256>& colours = picture.colours;
  const int source_width = picture.width;
  const int source_height = picture.height;
  const size_t pixels = static_cast<size_t>(source_width) * static_cast<size_t>(source_height);
  AssignRegisters(picture.pixels, pixels, colours);
  const int width = placement.width_px;
  const int height = placement.height_px;
  // When this is false the source has the size of the kept frame, which the row comparison below
  // relies on to stay inside shown_frame_.
  const bool whole = !known_ || placement != placement_ || register_of_ != shown_register_of_ ||
                     surface.cell_height_px != cell_height_px_ || source_width != shown_width_ ||
                     source_height != shown_height_;
  // placement_ and shown_width_ still describe the last paint here, so they must not be updated
  // earlier.
  if (placement != placement_ || source_width != shown_width_ ||
      source_columns_.size() != static_cast<size_t>(width)) {
    source_columns_.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
      // From 320 columns to 960, x = 959 gives 319, the last source column; x < width keeps the
      // result in range.
      source_columns_[x] = static_cast<int>(int64_t{x} * source_width / width);
    }
  }

  // Which source rows show something else than before: a pixel of another index, or of an entry
  // whose colour changed.
  changed_rows_.assign(static_cast<size_t>(source_height), false);
  bool any_change = whole;
  if (!whole) {
    std::array<bool, 256> recoloured{};
    bool any_recoloured = false;
    for (size_t i = 0; i < colours.size(); ++i) {
      recoloured[i] = colours[i] != shown_colours_[i];
      any_recoloured |= recoloured[i];
    }
    for (int y = 0; y < source_height; ++y) {
      const size_t row_start = static_cast<size_t>(y) * source_width;
      const uint8_t* line = picture.pixels + row_start;
      const uint8_t* shown = shown_frame_.data() + row_start;
      bool changed = std::memcmp(line, shown, static_cast<size_t>(source_width)) != 0;
      // Needed only for a row whose indices are all the same as before: a changed palette entry it
      // uses still alters its look.
      for (int x = 0; !changed && any_recoloured && x < source_width; ++x) {
        changed = recoloured[line[x]];
      }
      changed_rows_[static_cast<size_t>(y)] = changed;
      any_change |= changed;
    }
  }
  // Recorded even when nothing is sent, so the next frame is compared with this one.
  known_ = true;
  placement_ = placement;
  cell_height_px_ = surface.cell_height_px;
  shown_colours_ = colours;
  shown_register_of_ = register_of_;
  shown_width_ = source_width;
  shown_height_ = source_height;
  shown_frame_.assign(picture.pixels, picture.pixels + pixels);
  if (!any_change) return false;

  // The picture's rows of cells that changed, in runs; each run is one image at its first cell.
  const int cell_height = std::max(surface.cell_height_px, 1);
  // Rounded up, so a partly filled last row counts: 470 pixels in cells of 20 make 24 rows.
  const int cell_rows = (height + cell_height - 1) / cell_height;
  const auto row_changed = [&](int cell_row) {
    if (whole) return true;
    const int first = cell_row * cell_height;
    const int end = std::min(first + cell_height, height);
    for (int y = first; y < end; ++y) {
      // The same scaling as in the drawing loop below; if the two differed, a changed source row
      // could be missed.
      if (changed_rows_[static_cast<size_t>(int64_t{y} * source_height / height)]) return true;
    }
    return false;
  };
  const size_t start = out.size();
  for (int cell_row = 0; cell_row < cell_rows;) {
    if (!row_changed(cell_row)) {
      ++cell_row;
      continue;
    }
    // Neighbouring changed rows join: with 3, 4 and 6 changed, one image covers 3 and 4, another
    // 6.
    int end_row = cell_row + 1;
    while (end_row < cell_rows && row_changed(end_row)) ++end_row;
    const int first_y = cell_row * cell_height;
    // The last run is cut at the picture's height: row 23 alone in the example of 470 has 10 pixel
    // rows, not 20.
    const int rows = std::min(end_row * cell_height, height) - first_y;
    scaled_.resize(static_cast<size_t>(width) * rows);
    int previous_source_row = -1;
    for (int y = 0; y < rows; ++y) {
      uint8_t* row = scaled_.data() + static_cast<size_t>(width) * y;
      const int source_row = static_cast<int>(int64_t{first_y + y} * source_height / height);
      // Enlarged rows repeat the one above. The -1 at the start of each run keeps its first row
      // from being copied from before the buffer.
      if (source_row == previous_source_row) {
        std::memcpy(row, row - width, static_cast<size_t>(width));
        continue;
      }
      previous_source_row = source_row;
      const uint8_t* line = picture.pixels + static_cast<size_t>(source_row) * source_width;
      for (int x = 0; x < width; ++x) row[x] = register_of_[line[source_columns_[x]]];
    }
    sequences::AppendCursorTo(out, placement.top_cell + cell_row, placement.left_cell);
    encoder_.Encode(scaled_.data(), width, rows, width, register_colours_, register_count_, out);
    cell_row = end_row;
  }
  // Compared with the starting size because the caller's string may already hold other output.
  return out.size() != start;
}

}  // namespace platform
