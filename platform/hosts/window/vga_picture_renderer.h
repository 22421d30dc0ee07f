// Draws the 320 x 200 picture of mode 13h in the colours of the VGA's DAC.
#pragma once

#include <cstdint>

#include "platform/hosts/window/rgb_image.h"
#include "platform/machine.h"

namespace platform {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// The VGA shows the low 6 bits of a DAC component: v becomes ((v AND 63) * 255 + 31) / 63.
constexpr uint8_t DacComponentTo8Bit(uint8_t value) {
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}
uint32_t DacEntryToRgb(const std::array<uint8_t, 3>& entry);

// `frame` holds 320 x 200 palette indices; `out` is resized to 320 x 200.
void RenderPicture(const uint8_t* frame, const DacPalette& dac, RgbImage& out);

}  // namespace platform
