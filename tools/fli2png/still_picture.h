// One picture of an animation on its own: the frame a user asks for, or the one a file manager's
// preview shows (MostColourfulFrame), scaled to fit a square at the shape the screen gave it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/fli2png/frame_render.h"

namespace fli2png {

// A frame as a playback showed it, kept after the playback has moved on.
struct StillPicture {
  uint32_t record_number = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
  platform::DacPalette colours{};

  // Here rather than with the PNG writer: the web player picks its poster with it too.
  static StillPicture Of(const ShownFrame& frame) {
    StillPicture still;
    still.record_number = frame.record_number;
    still.width = frame.width;
    still.height = frame.height;
    still.pixels.assign(frame.pixels.begin(), frame.pixels.end());
    still.colours = *frame.colours;
    return still;
  }
};

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The largest size within side x side of the picture's shape on the screen: a 320 x 200 picture
// (mode 13h, an FLI file) filled a 4:3 screen; a picture of any other size (an FLC file in a
// frame buffer of its own size) has square pixels.
PictureSize FitInSquare(int width, int height, int side);

// The picture at `size`, each pixel the average of the source area it covers, as red, green and
// blue bytes.
std::vector<uint8_t> ScaledRgb(const StillPicture& picture, PictureSize size);

// The bytes of an 8-bit RGB PNG, made by libpng. Throws std::runtime_error with libpng's reason.
std::vector<uint8_t> RgbPngFile(std::span<const uint8_t> rgb, PictureSize size);

}  // namespace fli2png
