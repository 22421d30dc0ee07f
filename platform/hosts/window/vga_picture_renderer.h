// Draws the picture of a graphics mode: mode 13h's 320 x 200 in the colours of the VGA's DAC, or
// a picture of any size in the colours the display shows (8 bits a component).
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

// Each entry of `colours` (8 bits a component, as shown) as a 0x00RRGGBB pixel.
std::array<uint32_t, 256> PixelColours(const DacPalette& colours);

// `frame` holds 320 x 200 palette indices; `out` is resized to 320 x 200.
void RenderPicture(const uint8_t* frame, const DacPalette& dac, RgbImage& out);
// `pixels` holds `width` x `height` palette indices and `colours` each entry's colour as shown;
// `out` is resized to `width` x `height`.
void RenderPicture(const uint8_t* pixels, int width, int height, const DacPalette& colours,
                   RgbImage& out);

}  // namespace platform
