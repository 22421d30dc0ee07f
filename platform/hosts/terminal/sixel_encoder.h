// Writes an image of palette indices as a sixel image (DEC's graphics for the VT340, which xterm,
// mlterm, foot, WezTerm and others draw): colour registers defined from the palette, then six
// rows at a time, one pass per colour with run-length counts.
//
// Our own rather than libsixel's: the picture's indices go to the registers as they are, with no
// quantizing or dithering to skip, and measured on a 640 x 480 frame this takes a fraction of the
// time of sixel_encode with a fixed palette (bench/sixel_encode).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class SixelEncoder {
 public:
  // Appends the sixel image of `width` x `height` pixels from `pixels` (`stride` bytes a row),
  // each a register number below `register_count`, whose colour (0xRRGGBB) is `colours[number]`.
  // Only the registers the image uses are defined; every pixel is drawn.
  void Encode(const uint8_t* pixels, int width, int height, int stride,
              const std::array<uint32_t, 256>& colours, std::string& out);

 private:
  // Per register and column, the six bits of the band being written; each run of a register's
  // columns is cleared again as it is written.
  std::vector<uint8_t> bits_;
  int bits_width_ = 0;
  std::array<int, 256> first_column_{};
  std::array<int, 256> last_column_{};
  std::array<uint8_t, 256> in_band_{};
  std::vector<uint8_t> band_registers_;
};

}  // namespace platform
