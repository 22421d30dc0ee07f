// Writes an image of palette indices as a sixel image (DEC's graphics for the VT340, which xterm,
// mlterm, foot, WezTerm and others draw): colour registers defined from the palette, then six
// rows at a time, one pass per colour with run-length counts.
//
// Our own rather than libsixel's: the picture's indices go to the registers as they are, with no
// quantizing or dithering to skip. On a 640 x 480 frame of 256 colours with single-pixel noise
// this takes about 2.5 ms, libsixel's sixel_encode with the same fixed palette about 35 ms
// (bench/terminal_graphics.sh). The time goes into runs of zero bits (skipped eight at a time),
// rows repeated by scaling (gathered once), and writing into a buffer that is never cleared.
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
  // Each register's first and last column in the band; none: 1 << 30 and -1.
  std::array<int, 256> first_column_{};
  std::array<int, 256> last_column_{};
  std::vector<uint8_t> band_registers_;
  std::unique_ptr<char[]> scratch_;  // one band's sixels
  size_t scratch_size_ = 0;
};

}  // namespace platform
