#include "platform/hosts/window/vga_picture_renderer.h"

namespace platform {

uint32_t DacEntryToRgb(const std::array<uint8_t, 3>& entry) {
  return static_cast<uint32_t>(DacComponentTo8Bit(entry[0])) << 16 |
         static_cast<uint32_t>(DacComponentTo8Bit(entry[1])) << 8 |
         DacComponentTo8Bit(entry[2]);
}

void RenderPicture(const uint8_t* frame, const DacPalette& dac, RgbImage& out) {
  if (out.width != kPictureWidth || out.height != kPictureHeight) {
    out = RgbImage(kPictureWidth, kPictureHeight);
  }
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = DacEntryToRgb(dac[i]);
  for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = colours[frame[i]];
}

}  // namespace platform
