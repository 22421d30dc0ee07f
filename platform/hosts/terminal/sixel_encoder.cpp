#include "platform/hosts/terminal/sixel_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

constexpr int kNoColumn = 1 << 30;

// Sixel colours are percentages.
int Percent(uint32_t level) { return static_cast<int>((level * 100 + 127) / 255); }

// Numbers here are counts and registers, mostly of one to three digits.
char* WriteNumber(char* to, int value) {
  if (value < 10) {
    *to++ = static_cast<char>('0' + value);
  } else if (value < 100) {
    *to++ = static_cast<char>('0' + value / 10);
    *to++ = static_cast<char>('0' + value % 10);
  } else if (value < 1000) {
    *to++ = static_cast<char>('0' + value / 100);
    *to++ = static_cast<char>('0' + value / 10 % 10);
    *to++ = static_cast<char>('0' + value % 10);
  } else {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    for (const char* from = digits; from < result.ptr; ++from) *to++ = *from;
  }
  return to;
}

// A run of `count` equal sixels: with a repeat count where that is shorter.
char* WriteRun(char* to, char sixel, int count) {
  if (count > 3) {
    *to++ = '!';
    to = WriteNumber(to, count);
    *to++ = sixel;
    return to;
  }
  while (count-- > 0) *to++ = sixel;
  return to;
}

// How many bytes from `from` (at most `limit`) are zero, eight at a time where it can: most of a
// register's columns in a band hold none of its pixels.
int ZeroRun(const uint8_t* from, int limit) {
  int count = 0;
  while (count + 8 <= limit) {
    uint64_t word;
    std::memcpy(&word, from + count, sizeof word);
    if (word != 0) break;
    count += 8;
  }
  while (count < limit && from[count] == 0) ++count;
  return count;
}

}  // namespace

void SixelEncoder::Encode(const uint8_t* pixels, int width, int height, int stride,
                          const std::array<uint32_t, 256>& colours, int register_count,
                          std::string& out) {
  if (width <= 0 || height <= 0) return;
  if (bits_width_ != width) {
    bits_width_ = width;
    bits_.assign(static_cast<size_t>(width) * 256, 0);
    first_column_.fill(kNoColumn);
    last_column_.fill(-1);
  }
  // P2 = 1: pixels of no register keep what was there (there are none); raster attributes: square
  // pixels and the image's size, so that the terminal need not wait for the end to know it.
  out += "\x1bP0;1;0q\"1;1;";
  sequences::AppendNumber(out, width);
  out += ';';
  sequences::AppendNumber(out, height);

  // Every register up front, used or not: finding the used ones costs a pass over the image, and
  // xterm showed wrong colours where registers were defined between the bands instead.
  for (int number = 0; number < register_count; ++number) {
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
    const int rows = height - top < 6 ? height - top : 6;
    // Without branches on the pixels: which register comes where is as good as random. A row
    // like the one above it (a picture scaled up has many) goes in with that one's pass.
    for (int row = 0; row < rows;) {
      const uint8_t* line = pixels + static_cast<std::ptrdiff_t>(top + row) * stride;
      int bit = 1 << row;
      for (++row; row < rows; ++row) {
        const uint8_t* next = pixels + static_cast<std::ptrdiff_t>(top + row) * stride;
        if (std::memcmp(next, line, static_cast<size_t>(width)) != 0) break;
        bit |= 1 << row;
      }
      for (int x = 0; x < width; ++x) {
        const uint8_t number = line[x];
        bits_[static_cast<size_t>(number) * width + x] |= static_cast<uint8_t>(bit);
        first_column_[number] = std::min(first_column_[number], x);
        last_column_[number] = std::max(last_column_[number], x);
      }
    }
    band_registers_.clear();
    for (int number = 0; number < 256; ++number) {
      if (last_column_[number] >= 0) band_registers_.push_back(static_cast<uint8_t>(number));
    }
    // At most two bytes a column and a few for the register (and its colour), for each register
    // of the band.
    size_t bound = 1;
    for (const uint8_t number : band_registers_) {
      bound += 2 * static_cast<size_t>(last_column_[number] + 1) + 32;
    }
    // Written into memory of our own, which, unlike the string's, need not be cleared first.
    if (scratch_size_ < bound) {
      scratch_size_ = std::max(bound, 2 * scratch_size_);
      scratch_ = std::make_unique<char[]>(scratch_size_);
    }
    char* const band_start = scratch_.get();
    char* to = band_start;
    bool first_pass = true;
    for (const uint8_t number : band_registers_) {
      if (!first_pass) *to++ = '$';  // back to the band's first column for the next colour
      first_pass = false;
      *to++ = '#';
      to = WriteNumber(to, number);
      uint8_t* bits = &bits_[static_cast<size_t>(number) * width];
      const int first = first_column_[number];
      const int end = last_column_[number] + 1;
      to = WriteRun(to, '?', first);
      for (int x = first; x < end;) {
        const uint8_t value = bits[x];
        int run = 1;
        if (value == 0) {
          run = ZeroRun(bits + x, end - x);
        } else {
          while (x + run < end && bits[x + run] == value) ++run;
        }
        to = WriteRun(to, static_cast<char>('?' + value), run);
        x += run;
      }
      std::memset(bits + first, 0, static_cast<size_t>(end - first));
      first_column_[number] = kNoColumn;
      last_column_[number] = -1;
    }
    out.append(band_start, static_cast<size_t>(to - band_start));
    // Down to the next band; not after the last, where it could scroll the terminal.
    if (top + 6 < height) out += '-';
  }
  out += "\x1b\\";
}

}  // namespace platform
