#include "platform/hosts/terminal/sixel_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {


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

}  // namespace

void SixelEncoder::Encode(const uint8_t* pixels, int width, int height, int stride,
                          const std::array<uint32_t, 256>& colours, int register_count,
                          std::string& out) {
  if (width <= 0 || height <= 0) return;
  if (bits_width_ != width) {
    bits_width_ = width;
    bits_.assign(static_cast<size_t>(width) * 256, 0);
    segment_end_.fill(-1);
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
    const uint8_t* lines[6];
    int line_count = 0;
    for (int row = 0; row < rows;) {
      const uint8_t* line = pixels + static_cast<std::ptrdiff_t>(top + row) * stride;
      int bit = 1 << row;
      for (++row; row < rows; ++row) {
        const uint8_t* next = pixels + static_cast<std::ptrdiff_t>(top + row) * stride;
        if (std::memcmp(next, line, static_cast<size_t>(width)) != 0) break;
        bit |= 1 << row;
      }
      for (int x = 0; x < width; ++x) {
        bits_[static_cast<size_t>(line[x]) * width + x] |= static_cast<uint8_t>(bit);
      }
      lines[line_count++] = line;
    }
    // Each register's columns in the band as segments, found column by column: runs of columns
    // that hold its sixels. A gap between two is no loss: the pass that writes the first goes on
    // with whatever starts next, the second or another register's.
    segments_.clear();
    band_registers_.clear();
    size_t bound = 1;
    const auto close = [&](int number) {
      const int start = segment_start_[number];
      const int end = segment_end_[number];
      segments_.push_back(Segment{start, end, static_cast<uint8_t>(number), -1});
      // Its sixels (two bytes a column at most), the gap before it and its register.
      bound += 2 * static_cast<size_t>(end - start) + 16;
    };
    for (int x = 0; x < width; ++x) {
      for (int l = 0; l < line_count; ++l) {
        const uint8_t number = lines[l][x];
        const int end = segment_end_[number];
        if (end > x) continue;  // seen in this column already
        if (end < 0) {
          band_registers_.push_back(number);
        } else if (x > end) {
          close(number);
        } else {
          segment_end_[number] = x + 1;
          continue;
        }
        segment_start_[number] = x;
        segment_end_[number] = x + 1;
      }
    }
    for (const uint8_t number : band_registers_) {
      close(number);
      segment_end_[number] = -1;
    }
    // The segments by their first column, in lists kept per column.
    starting_at_.assign(static_cast<size_t>(width), -1);
    for (int i = static_cast<int>(segments_.size()) - 1; i >= 0; --i) {
      Segment& segment = segments_[static_cast<size_t>(i)];
      segment.next = starting_at_[static_cast<size_t>(segment.start)];
      starting_at_[static_cast<size_t>(segment.start)] = i;
    }
    // Written into memory of our own, which, unlike the string's, need not be cleared first.
    if (scratch_size_ < bound) {
      scratch_size_ = std::max(bound, 2 * scratch_size_);
      scratch_ = std::make_unique<char[]>(scratch_size_);
    }
    char* const band_start = scratch_.get();
    char* to = band_start;
    // Passes from the left edge: each takes the segment that starts first where the last one
    // ended, whatever its register, so that a pass carries many registers' sixels and few
    // columns are skipped (pixels of no register keep what was drawn).
    size_t left = segments_.size();
    int lowest = 0;
    int current = -1;
    while (left > 0) {
      if (to != band_start) *to++ = '$';  // back to the band's first column
      while (starting_at_[static_cast<size_t>(lowest)] < 0) ++lowest;
      int x = 0;
      for (int column = lowest; column < width; ++column) {
        const int i = starting_at_[static_cast<size_t>(column)];
        if (i < 0) continue;
        const Segment& segment = segments_[static_cast<size_t>(i)];
        starting_at_[static_cast<size_t>(column)] = segment.next;
        --left;
        to = WriteRun(to, '?', segment.start - x);
        if (segment.number != current) {
          *to++ = '#';
          to = WriteNumber(to, segment.number);
          current = segment.number;
        }
        uint8_t* bits = &bits_[static_cast<size_t>(segment.number) * width];
        for (x = segment.start; x < segment.end;) {
          const uint8_t value = bits[x];
          int run = 1;
          while (x + run < segment.end && bits[x + run] == value) ++run;
          to = WriteRun(to, static_cast<char>('?' + value), run);
          x += run;
        }
        std::memset(bits + segment.start, 0, static_cast<size_t>(segment.end - segment.start));
        column = x - 1;
      }
    }
    out.append(band_start, static_cast<size_t>(to - band_start));
    // Down to the next band; not after the last, where it could scroll the terminal.
    if (top + 6 < height) out += '-';
  }
  out += "\x1b\\";
}

}  // namespace platform
