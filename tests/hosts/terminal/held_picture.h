// The picture the graphics tests hold on the screen: single-pixel detail everywhere (a
// checkerboard of two colour ramps, one-pixel lines), a one-pixel frame of its own colour, and no
// black pixel, so that a screenshot shows exactly where it is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace held_picture {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

// DAC components, 0-63.
inline std::array<std::array<uint8_t, 3>, 256> Palette() {
  std::array<std::array<uint8_t, 3>, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(8 + (i * 7) % 56),
                                       static_cast<uint8_t>(8 + (i * 13) % 56),
                                       static_cast<uint8_t>(8 + (i * 29) % 56)};
  }
  palette[255] = {63, 63, 0};  // the frame
  return palette;
}

inline std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t index = ((x + y) & 1) != 0 ? static_cast<uint8_t>(x / 4 % 120)
                                         : static_cast<uint8_t>(120 + y / 2 % 120);
      if (x % 17 == 0) index = 250;  // one-pixel columns
      if (y % 11 == 0) index = 251;  // one-pixel rows
      if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) index = 255;
      pixels[static_cast<size_t>(y * kWidth + x)] = index;
    }
  }
  return pixels;
}

}  // namespace held_picture
