/*
 * Turns a picture of palette indices into the escape sequences that bring a terminal up to date.
 * FitPicture places the picture; Paint takes one source pixel for each half cell, maps the palette
 * to colours the terminal can show, and appends only cells that differ from shown_. The tables of
 * source positions last until the geometry or the picture's size changes, the nearest colours and
 * SGR parameters until an entry's colour does. Since shown_ stands for what is on the screen, the
 * appended bytes have to reach the terminal, or Forget() be called before the next paint.
 */
#include "platform/hosts/terminal/half_block_painter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

// Both halves are all ones, which no pair of 24-bit colours, palette indices or shades gives, so a
// cell holding this is always drawn.
constexpr uint64_t kUnknownCell = ~uint64_t{0};
constexpr uint32_t kUnknownColour = ~uint32_t{0};
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

constexpr const char* kUpperHalf = "\u2580";
constexpr const char* kLowerHalf = "\u2584";
constexpr const char* kFullBlock = "\u2588";
// From dark to light, for a terminal without colours: a blank cell is black.
constexpr std::string_view kShades = " .:-=+*#%@";

// The shade of a colour's lightness (as the eye judges it: green counts most, blue least).
uint32_t ShadeOf(uint32_t rgb) {
  // The weights add up to 1000, so white gives 255 and shade 255 * 10 / 256 = 9, the last one.
  // Pure green gives 149 and shade 5, a '+'. The red part is not masked, so the top byte of rgb
  // has to be 0.
  const uint32_t lightness = (299 * (rgb >> 16) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) /
                             1000;
  return lightness * static_cast<uint32_t>(kShades.size()) / 256;
}

// A colour in CIELAB: l is the lightness, a runs from green to red and b from blue to yellow.
struct Lab {
  float l, a, b;
};

// Undoes the sRGB gamma, giving light intensity from 0 to 1; the matrix in ToLab holds only for
// such linear values.
float Linear(uint8_t level) {
  const float c = static_cast<float>(level) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The cube root is too steep near 0, so a straight line replaces it for very dark values.
float LabCurve(float t) {
  return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f;
}

// sRGB to CIELAB (D65): distances there follow what the eye sees far better than in RGB, where a
// dark gradient falls onto a few far-apart greys and browns.
Lab ToLab(uint8_t red, uint8_t green, uint8_t blue) {
  const float r = Linear(red), g = Linear(green), b = Linear(blue);
  const float x = LabCurve((0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f);
  // Not divided as x and z are, since the white point's Y is 1.
  const float y = LabCurve(0.2126f * r + 0.7152f * g + 0.0722f * b);
  const float z = LabCurve((0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f);
  return Lab{116.0f * y - 16.0f, 500.0f * (x - y), 200.0f * (y - z)};
}

// The square of the distance: the order is the same, and the search needs no root.
float Distance(const Lab& p, const Lab& q) {
  return (p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
}

// xterm's colours: the 16 ANSI ones as it shows them by default, then the cube and the grey ramp.
std::array<uint32_t, 256> MakeXtermPalette() {
  std::array<uint32_t, 256> palette = {
      0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
      0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 16; i < 232; ++i) {
    const int n = i - 16;
    // Red is the most significant digit in base 6. Index 208 has n = 192, so the digits are 5, 2,
    // 0 and the colour is 0xFF8700.
    palette[i] = uint32_t{kCubeLevels[n / 36]} << 16 | uint32_t{kCubeLevels[n / 6 % 6]} << 8 |
                 kCubeLevels[n % 6];
  }
  // The multiplication copies the level into all three channels: index 232 is 0x080808 and index
  // 255 is 0xEEEEEE.
  for (int i = 232; i < 256; ++i) palette[i] = static_cast<uint32_t>(8 + (i - 232) * 10) * 0x010101;
  return palette;
}

const std::array<Lab, 256>& XtermLab() {
  // Computed on the first call and kept, so that a search converts only the colour it looks for.
  static const std::array<Lab, 256> table = [] {
    std::array<Lab, 256> lab{};
    const std::array<uint32_t, 256> palette = MakeXtermPalette();
    for (size_t i = 0; i < lab.size(); ++i) {
      lab[i] = ToLab(static_cast<uint8_t>(palette[i] >> 16), static_cast<uint8_t>(palette[i] >> 8),
                     static_cast<uint8_t>(palette[i]));
    }
    return lab;
  }();
  return table;
}

// Searches the indices from first up to but not including end, which has to be greater than first.
// On a tie the lower index stays.
uint8_t NearestInRange(uint8_t red, uint8_t green, uint8_t blue, int first, int end) {
  const Lab colour = ToLab(red, green, blue);
  const std::array<Lab, 256>& lab = XtermLab();
  int best = first;
  float best_distance = Distance(colour, lab[first]);
  for (int i = first + 1; i < end; ++i) {
    const float distance = Distance(colour, lab[i]);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

// The colour parameter of an SGR sequence: "38;2;r;g;b" / "38;5;n" (48 for the background).
std::string ColourParameter(int base, uint32_t colour, ColourDepth depth) {
  std::string out;
  if (depth == ColourDepth::Indexed16 || depth == ColourDepth::Indexed8) {
    // 30-37 and 90-97 (40-47 and 100-107 for the background).
    const int code = colour < 8 ? base - 8 + static_cast<int>(colour) : base + 52 + static_cast<int>(colour) - 8;
    // Colour 9 gives 38 + 52 + 9 - 8 = 91 as the foreground and 101 as the background.
    sequences::AppendNumber(out, code);
    return out;
  }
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
  // Not 0-15: terminals set those as they like.
  return NearestInRange(red, green, blue, 16, 256);
}

uint8_t NearestAnsiColour(uint8_t red, uint8_t green, uint8_t blue) {
  return NearestInRange(red, green, blue, 0, 16);
}

// Tries the full width first and falls back to the full height when that is too tall. At 80 x 25
// cells, 4:3 and the default cell shape, 80 columns would need 30 rows, so it takes 25 rows and 67
// columns, starting at column 6. The aspect numbers have to be positive.
PictureGeometry FitPicture(TerminalSize size, int cell_width_px, int cell_height_px,
                           int aspect_width, int aspect_height) {
  // Cell aspect as height / width; half a cell is one picture row.
  double cell_aspect = 2.0;
  if (cell_width_px > 0 && cell_height_px > 0) {
    cell_aspect = static_cast<double>(cell_height_px) / cell_width_px;
  }
  // columns * 1 : rows * cell_aspect = aspect_width : aspect_height
  const double aspect = static_cast<double>(aspect_width) / aspect_height;
  int columns = size.columns;
  int rows = static_cast<int>(std::lround(columns / (aspect * cell_aspect)));
  if (rows > size.rows) {
    rows = size.rows;
    columns = std::min(size.columns, static_cast<int>(std::lround(rows * aspect * cell_aspect)));
  }
  // Even a terminal of size 0 gets one cell, so Paint does not divide by 0 with this geometry.
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  return PictureGeometry{(size.columns - columns) / 2, (size.rows - rows) / 2, columns, rows};
}

bool HalfBlockPainter::Paint(const ShownPicture& picture, PictureGeometry geometry,
                             std::string& out) {
  const auto cells = static_cast<size_t>(geometry.columns * geometry.rows);
  // After Forget() shown_ is empty, so its size differs from the cell count and the whole picture
  // is drawn again.
  if (geometry != geometry_ || shown_.size() != cells || picture.width != source_width_ ||
      picture.height != source_height_) {
    geometry_ = geometry;
    source_width_ = picture.width;
    source_height_ = picture.height;
    shown_.assign(cells, kUnknownCell);
    source_columns_.resize(static_cast<size_t>(geometry.columns));
    for (int x = 0; x < geometry.columns; ++x) {
      // Takes the source pixel under the middle of the column: with 320 pixels on 80 columns,
      // column 0 reads pixel 2 and column 79 reads pixel 318. The rows below work the same way
      // with two samples per cell.
      source_columns_[x] =
          static_cast<int>((2 * int64_t{x} + 1) * picture.width / (2 * geometry.columns));
    }
    source_rows_.resize(static_cast<size_t>(geometry.rows * 2));
    for (int y = 0; y < geometry.rows * 2; ++y) {
      source_rows_[y] =
          static_cast<int>((2 * int64_t{y} + 1) * picture.height / (4 * geometry.rows));
    }
  }

  // Each palette entry's colour, and the SGR parameters that select it, made once per paint.
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t rgb = picture.colours[i];
    const auto r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8),
               b = static_cast<uint8_t>(rgb);
    if (depth_ == ColourDepth::Direct) {
      colours[i] = rgb;
    } else if (depth_ == ColourDepth::None) {
      colours[i] = ShadeOf(rgb);
      continue;  // no SGR colours
    } else {
      // The search costs a few microseconds: made again only when the entry's colour changed.
      if (nearest_rgb_[i] != rgb || !nearest_known_[i]) {
        // nearest_rgb_ starts as zeros, which is also black, so nearest_known_ tells an entry
        // never searched from a black one.
        nearest_rgb_[i] = rgb;
        nearest_known_[i] = true;
        nearest_[i] = depth_ == ColourDepth::Indexed256 ? NearestXtermColour(r, g, b)
                      : depth_ == ColourDepth::Indexed16
                          ? NearestAnsiColour(r, g, b)
                          : NearestInRange(r, g, b, 0, 8);
      }
      colours[i] = nearest_[i];
    }
    // The check for an empty string does the same for the parameters: a first colour of 0 equals
    // the initial value but has no text yet.
    if (colours[i] != parameter_colours_[i] || foreground_parameters_[i].empty()) {
      parameter_colours_[i] = colours[i];
      foreground_parameters_[i] = ColourParameter(38, colours[i], depth_);
      background_parameters_[i] = ColourParameter(48, colours[i], depth_);
    }
  }

  const size_t start = out.size();
  sequences::CursorTrack cursor;
  const int terminal_columns = geometry.left + geometry.columns;
  // The terminal's current colours are not known when a paint starts, so the first cells drawn set
  // whichever they need.
  uint32_t foreground = kUnknownColour;
  uint32_t background = kUnknownColour;
  for (int row = 0; row < geometry.rows; ++row) {
    const uint8_t* upper_line =
        picture.pixels + static_cast<size_t>(source_rows_[row * 2]) * picture.width;
    const uint8_t* lower_line =
        picture.pixels + static_cast<size_t>(source_rows_[row * 2 + 1]) * picture.width;
    for (int column = 0; column < geometry.columns; ++column) {
      const uint8_t upper_index = upper_line[source_columns_[column]];
      // Without Unicode both halves get the upper colour, which leads to the space below and never
      // to a block glyph.
      const uint8_t lower_index = unicode_ ? lower_line[source_columns_[column]] : upper_index;
      const uint32_t upper = colours[upper_index];
      const uint32_t lower = colours[lower_index];
      // Made of the terminal's colours and not of palette indices, so a pixel whose index changes
      // but whose colour looks the same is not rewritten.
      const uint64_t cell = uint64_t{upper} << 32 | lower;
      uint64_t& shown = shown_[static_cast<size_t>(row * geometry.columns + column)];
      if (shown == cell) continue;
      shown = cell;
      cursor.MoveTo(out, geometry.top + row, geometry.left + column);
      if (depth_ == ColourDepth::None) {
        // The mean of two shades from 0 to 9 stays within kShades: a white pixel above a black one
        // gives 4, a '='.
        out += kShades[(upper + lower) / 2];
        cursor.Advance(terminal_columns);
        continue;
      }
      // Of the ways to show the two colours, take the one that changes fewest SGR colours.
      const char* glyph = kUpperHalf;
      uint8_t foreground_index = upper_index;
      uint8_t background_index = lower_index;
      bool set_foreground = foreground != upper;
      bool set_background = background != lower;
      // One colour fills the cell. A space needs only the background, and a full block needs no
      // change at all when the foreground already has that colour.
      if (upper == lower) {
        glyph = " ";
        set_foreground = false;
        if (unicode_ && background != upper && foreground == upper) {
          glyph = kFullBlock;
          set_background = false;
        }
      } else if ((foreground != upper) + (background != lower) >
                 (foreground != lower) + (background != upper)) {
        // Swaps the roles of the two colours. With red as foreground and blue as background, a
        // blue pixel above a red one needs two changes as an upper half and none as a lower half.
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
  // Compares with the starting length because out may already hold the caller's bytes; false means
  // that no cell changed.
  return out.size() != start;
}

}  // namespace platform
