// Writes an image of palette indices as a sixel image (DEC's graphics for the VT340, which xterm,
// mlterm, foot, WezTerm and others draw): colour registers defined from the palette, then six
// rows at a time, each band in passes from its left edge that carry the runs of many registers,
// with run-length counts.
//
// Our own rather than libsixel's: the picture's indices go to the registers as they are, with no
// quantizing or dithering to skip. On a 640 x 480 frame of 256 colours with single-pixel noise
// this takes about 2 ms, libsixel's sixel_encode with the same fixed palette about 27 ms, for
// streams of the same size (bench/terminal_graphics.sh). The time goes into finding each
// register's runs column by column, rows repeated by scaling (gathered once), and writing into a
// buffer that is never cleared; the size, which is what the terminal has to read, into passes
// that skip few columns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SixelEncoder {
 public:
  // Appends the sixel image of `width` x `height` pixels from `pixels` (`stride` bytes a row),
  // each a register number below `register_count` (at most 256), whose colour (0xRRGGBB) is
  // `colours[number]`. Every pixel is drawn.
  void Encode(const uint8_t* pixels, int width, int height, int stride,
              const std::array<uint32_t, 256>& colours, int register_count, std::string& out);

 private:
  // Per register and column, the six bits of the band being written; each run of a register's
  // columns is cleared again as it is written.
  std::vector<uint8_t> bits_;
  int bits_width_ = 0;
  // Each register's open segment in the band being read: its first column and the column after
  // its last; -1: none yet.
  std::array<int, 256> segment_start_{};
  std::array<int, 256> segment_end_{};
  std::vector<uint8_t> band_registers_;  // the registers the band uses
  // A run of one register's columns in the band, [start, end); `next`: the next segment that
  // starts at the same column, -1 for none.
  struct Segment {
    int start;
    int end;
    uint8_t number;
    int next;
  };
  std::vector<Segment> segments_;
  std::vector<int> starting_at_;  // per column, the first segment that starts there, or -1
  std::unique_ptr<char[]> scratch_;  // one band's sixels
  size_t scratch_size_ = 0;
};

}  // namespace platform
