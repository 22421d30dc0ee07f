// Finds the held picture (held_picture.h) in a screenshot of a terminal and says how well it is
// shown:
//
//   terminal_shot_check SHOT
//
// The picture is where the pixels are not black. It must be at least 320 pixels wide, at 4:3,
// and each of its pixels must show the source pixel under it (nearest neighbour) with a mean
// error under 6 of 255 per component. Prints the measures; exit 0 when all hold, 1 when one does
// not, 2 when the screenshot cannot be read.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "held_picture.h"
#include "platform/hosts/window/rgb_image.h"
#include "screen_files.h"

namespace {

constexpr int kLevelOfBlack = 24;  // the picture's darkest component is 32

int Component(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

bool IsBlack(uint32_t pixel) {
  return Component(pixel, 16) < kLevelOfBlack && Component(pixel, 8) < kLevelOfBlack &&
         Component(pixel, 0) < kLevelOfBlack;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_shot_check SHOT\n");
    return 2;
  }
  const std::optional<platform::RgbImage> shot = window_test::ReadPicture(argv[1]);
  if (!shot) {
    std::fprintf(stderr, "cannot read the screenshot %s\n", argv[1]);
    return 2;
  }
  // The window's own border (xterm draws one) is no picture: only pixels of the picture's frame
  // colour start it.
  int left = shot->width, top = shot->height, right = -1, bottom = -1;
  for (int y = 0; y < shot->height; ++y) {
    for (int x = 0; x < shot->width; ++x) {
      const uint32_t pixel = shot->At(x, y);
      if (IsBlack(pixel) || Component(pixel, 0) > 64 || Component(pixel, 16) < 200 ||
          Component(pixel, 8) < 200) {
        continue;  // not the yellow frame
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    std::printf("no picture in the screenshot\n");
    return 1;
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const auto palette = held_picture::Palette();
  const auto pixels = held_picture::Pixels();
  double error = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int source_x = x * held_picture::kWidth / width;
      const int source_y = y * held_picture::kHeight / height;
      const auto& entry = palette[pixels[static_cast<size_t>(source_y * held_picture::kWidth +
                                                               source_x)]];
      const uint32_t pixel = shot->At(left + x, top + y);
      for (int c = 0; c < 3; ++c) {
        const int expected = ((entry[static_cast<size_t>(c)] & 63) * 255 + 31) / 63;
        error += std::abs(Component(pixel, 16 - 8 * c) - expected);
      }
    }
  }
  error /= 3.0 * width * height;
  const bool wide = width >= 320;
  // 4:3 to within the rounding of a pixel each way.
  const bool four_to_three = std::abs(width * 3 - height * 4) <= 7;
  const bool exact = error < 6.0;
  std::printf("picture %dx%d at %d,%d; mean error %.2f of 255\n", width, height, left, top, error);
  if (!wide) std::printf("narrower than 320 pixels\n");
  if (!four_to_three) std::printf("not at 4:3\n");
  if (!exact) std::printf("the colours are not the picture's\n");
  return wide && four_to_three && exact ? 0 : 1;
}
