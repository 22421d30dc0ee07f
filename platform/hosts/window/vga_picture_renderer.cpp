/*
 * Turns palette indices into 0x00RRGGBB pixels through a table of 256 ready colours, built once a
 * picture so that each pixel costs one lookup. The two RenderPicture forms differ in how they
 * build it: from 6-bit DAC components, or from 8-bit ones taken as they are.
 */
#include "platform/hosts/window/vga_picture_renderer.h"

namespace platform {

uint32_t DacEntryToRgb(const std::array<uint8_t, 3>& entry) {
  // Components 63, 42 and 0 become 255, 170 and 0, so the entry packs to FFAA00h.
  return static_cast<uint32_t>(DacComponentTo8Bit(entry[0])) << 16 |
         static_cast<uint32_t>(DacComponentTo8Bit(entry[1])) << 8 |
         DacComponentTo8Bit(entry[2]);
}

namespace {

void RenderWith(const uint8_t* pixels, int width, int height,
                const std::array<uint32_t, 256>& colours, RgbImage& out) {
  // An image of the right size keeps its buffer; every pixel is overwritten below.
  if (out.width != width || out.height != height) out = RgbImage(width, height);
  for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = colours[pixels[i]];
}

}  // namespace

void RenderPicture(const uint8_t* frame, const DacPalette& dac, RgbImage& out) {
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = DacEntryToRgb(dac[i]);
  RenderWith(frame, kPictureWidth, kPictureHeight, colours, out);
}

std::array<uint32_t, 256> PixelColours(const DacPalette& colours) {
  std::array<uint32_t, 256> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = uint32_t{colours[i][0]} << 16 | uint32_t{colours[i][1]} << 8 | colours[i][2];
  }
  return rgb;
}

void RenderPicture(const uint8_t* pixels, int width, int height, const DacPalette& colours,
                   RgbImage& out) {
  RenderWith(pixels, width, height, PixelColours(colours), out);
}

}  // namespace platform
