#include "platform/hosts/terminal/picture_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

constexpr uint64_t kUnknownCell = ~uint64_t{0};
constexpr uint32_t kUnknownColour = ~uint32_t{0};
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

constexpr const char* kUpperHalf = "\u2580";
constexpr const char* kLowerHalf = "\u2584";
constexpr const char* kFullBlock = "\u2588";

int Nearest(uint8_t level) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - level) < std::abs(kCubeLevels[best] - level)) best = i;
  }
  return best;
}

int Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// The colour parameter of an SGR sequence: "38;2;r;g;b" / "38;5;n" (48 for the background).
std::string ColourParameter(int base, uint32_t colour, ColourDepth depth) {
  std::string out;
  sequences::AppendNumber(out, base);
  if (depth == ColourDepth::Indexed256) {
    out += ";5;";
    sequences::AppendNumber(out, static_cast<int>(colour));
    return out;
  }
  out += ";2;";
  sequences::AppendNumber(out, static_cast<int>(colour >> 16));
  out += ';';
  sequences::AppendNumber(out, static_cast<int>((colour >> 8) & 0xFF));
  out += ';';
  sequences::AppendNumber(out, static_cast<int>(colour & 0xFF));
  return out;
}

}  // namespace

uint8_t NearestXtermColour(uint8_t red, uint8_t green, uint8_t blue) {
  const int r = Nearest(red), g = Nearest(green), b = Nearest(blue);
  const int cube_distance =
      Distance(red, green, blue, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  // Grey ramp 232-255: 8, 18, ..., 238.
  const int mean = (red + green + blue) / 3;
  const int step = std::clamp((mean - 3) / 10, 0, 23);
  const int grey = 8 + step * 10;
  if (Distance(red, green, blue, grey, grey, grey) < cube_distance) {
    return static_cast<uint8_t>(232 + step);
  }
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

PictureGeometry FitPicture(TerminalSize size, int cell_width_px, int cell_height_px) {
  // Cell aspect as height / width; half a cell is one picture row.
  double cell_aspect = 2.0;
  if (cell_width_px > 0 && cell_height_px > 0) {
    cell_aspect = static_cast<double>(cell_height_px) / cell_width_px;
  }
  // columns * 1 : rows * cell_aspect = 4 : 3
  int columns = size.columns;
  int rows = static_cast<int>(std::lround(columns * 3.0 / (4.0 * cell_aspect)));
  if (rows > size.rows) {
    rows = size.rows;
    columns = std::min(size.columns, static_cast<int>(std::lround(rows * 4.0 * cell_aspect / 3.0)));
  }
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  return PictureGeometry{(size.columns - columns) / 2, (size.rows - rows) / 2, columns, rows};
}

bool PicturePainter::Paint(const uint8_t* frame_buffer, const DacPalette& dac,
                           PictureGeometry geometry, std::string& out) {
  const auto cells = static_cast<size_t>(geometry.columns * geometry.rows);
  if (geometry != geometry_ || shown_.size() != cells) {
    geometry_ = geometry;
    shown_.assign(cells, kUnknownCell);
    source_columns_.resize(static_cast<size_t>(geometry.columns));
    for (int x = 0; x < geometry.columns; ++x) {
      source_columns_[x] = (2 * x + 1) * kPictureWidth / (2 * geometry.columns);
    }
    source_rows_.resize(static_cast<size_t>(geometry.rows * 2));
    for (int y = 0; y < geometry.rows * 2; ++y) {
      source_rows_[y] = (2 * y + 1) * kPictureHeight / (4 * geometry.rows);
    }
  }

  // Each palette entry's colour, and the SGR parameters that select it, made once per paint.
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint8_t r = VgaLevel(dac[i][0]), g = VgaLevel(dac[i][1]), b = VgaLevel(dac[i][2]);
    colours[i] = depth_ == ColourDepth::Direct ? (uint32_t{r} << 16 | uint32_t{g} << 8 | b)
                                               : NearestXtermColour(r, g, b);
    if (colours[i] != parameter_colours_[i] || foreground_parameters_[i].empty()) {
      parameter_colours_[i] = colours[i];
      foreground_parameters_[i] = ColourParameter(38, colours[i], depth_);
      background_parameters_[i] = ColourParameter(48, colours[i], depth_);
    }
  }

  const size_t start = out.size();
  sequences::CursorTrack cursor;
  const int terminal_columns = geometry.left + geometry.columns;
  uint32_t foreground = kUnknownColour;
  uint32_t background = kUnknownColour;
  for (int row = 0; row < geometry.rows; ++row) {
    const uint8_t* upper_line = frame_buffer + source_rows_[row * 2] * kPictureWidth;
    const uint8_t* lower_line = frame_buffer + source_rows_[row * 2 + 1] * kPictureWidth;
    for (int column = 0; column < geometry.columns; ++column) {
      const uint8_t upper_index = upper_line[source_columns_[column]];
      const uint8_t lower_index = lower_line[source_columns_[column]];
      const uint32_t upper = colours[upper_index];
      const uint32_t lower = colours[lower_index];
      const uint64_t cell = uint64_t{upper} << 32 | lower;
      uint64_t& shown = shown_[static_cast<size_t>(row * geometry.columns + column)];
      if (shown == cell) continue;
      shown = cell;
      cursor.MoveTo(out, geometry.top + row, geometry.left + column);
      // Of the ways to show the two colours, take the one that changes fewest SGR colours.
      const char* glyph = kUpperHalf;
      uint8_t foreground_index = upper_index;
      uint8_t background_index = lower_index;
      bool set_foreground = foreground != upper;
      bool set_background = background != lower;
      if (upper == lower) {
        glyph = " ";
        set_foreground = false;
        if (background != upper && foreground == upper) {
          glyph = kFullBlock;
          set_background = false;
        }
      } else if ((foreground != upper) + (background != lower) >
                 (foreground != lower) + (background != upper)) {
        glyph = kLowerHalf;
        foreground_index = lower_index;
        background_index = upper_index;
        set_foreground = foreground != lower;
        set_background = background != upper;
      }
      if (set_foreground || set_background) {
        out += "\x1b[";
        if (set_foreground) {
          out += foreground_parameters_[foreground_index];
          foreground = colours[foreground_index];
        }
        if (set_background) {
          if (set_foreground) out += ';';
          out += background_parameters_[background_index];
          background = colours[background_index];
        }
        out += 'm';
      }
      out += glyph;
      cursor.Advance(terminal_columns);
    }
  }
  return out.size() != start;
}

}  // namespace platform
