#include "platform/hosts/terminal/sixel_encoder.h"

#include <cstddef>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

// Sixel colours are percentages.
int Percent(uint32_t level) { return static_cast<int>((level * 100 + 127) / 255); }

void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    sequences::AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

}  // namespace

void SixelEncoder::Encode(const uint8_t* pixels, int width, int height, int stride,
                          const std::array<uint32_t, 256>& colours, std::string& out) {
  if (width <= 0 || height <= 0) return;
  if (bits_width_ != width) {
    bits_width_ = width;
    bits_.assign(static_cast<size_t>(width) * 256, 0);
  }
  // P2 = 1: pixels of no register keep what was there (there are none); raster attributes: square
  // pixels and the image's size, so that the terminal need not wait for the end to know it.
  out += "\x1bP0;1;0q\"1;1;";
  sequences::AppendNumber(out, width);
  out += ';';
  sequences::AppendNumber(out, height);

  std::array<bool, 256> used{};
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) used[line[x]] = true;
  }
  for (int number = 0; number < 256; ++number) {
    if (!used[number]) continue;
    const uint32_t colour = colours[number];
    out += '#';
    sequences::AppendNumber(out, number);
    out += ";2;";
    sequences::AppendNumber(out, Percent(colour >> 16));
    out += ';';
    sequences::AppendNumber(out, Percent((colour >> 8) & 0xFF));
    out += ';';
    sequences::AppendNumber(out, Percent(colour & 0xFF));
  }

  for (int top = 0; top < height; top += 6) {
    band_registers_.clear();
    const int rows = height - top < 6 ? height - top : 6;
    for (int row = 0; row < rows; ++row) {
      const uint8_t* line = pixels + static_cast<std::ptrdiff_t>(top + row) * stride;
      const auto bit = static_cast<uint8_t>(1 << row);
      for (int x = 0; x < width; ++x) {
        const uint8_t number = line[x];
        bits_[static_cast<size_t>(number) * width + x] |= bit;
        if (!in_band_[number]) {
          in_band_[number] = 1;
          band_registers_.push_back(number);
          first_column_[number] = x;
          last_column_[number] = x;
        } else {
          if (x < first_column_[number]) first_column_[number] = x;
          if (x > last_column_[number]) last_column_[number] = x;
        }
      }
    }
    bool first_pass = true;
    for (const uint8_t number : band_registers_) {
      in_band_[number] = 0;
      if (!first_pass) out += '$';  // back to the band's first column for the next colour
      first_pass = false;
      out += '#';
      sequences::AppendNumber(out, number);
      uint8_t* bits = &bits_[static_cast<size_t>(number) * width];
      const int first = first_column_[number];
      const int last = last_column_[number];
      if (first > 0) AppendRun(out, '?', first);
      char run_sixel = static_cast<char>('?' + bits[first]);
      int run = 1;
      bits[first] = 0;
      for (int x = first + 1; x <= last; ++x) {
        const char sixel = static_cast<char>('?' + bits[x]);
        bits[x] = 0;
        if (sixel == run_sixel) {
          ++run;
        } else {
          AppendRun(out, run_sixel, run);
          run_sixel = sixel;
          run = 1;
        }
      }
      AppendRun(out, run_sixel, run);
    }
    // Down to the next band; not after the last, where it could scroll the terminal.
    if (top + 6 < height) out += '-';
  }
  out += "\x1b\\";
}

}  // namespace platform
