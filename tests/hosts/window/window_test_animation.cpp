// Writes the animation the window journey plays: five pictures that each stay for about a second
// (speed 70), with fine detail that a wrong stretch would lose and palettes whose
// components run over the whole 0-63 range.
//
//   window_test_animation FILE
#include <cstdio>
#include <exception>

#include "tools/fli_writer/fli_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_test_animation FILE\n");
    return 2;
  }
  constexpr int kPictures = 5;
  std::vector<fli_writer::Picture> pictures;
  std::vector<fli_writer::Palette> palettes;
  for (int k = 0; k < kPictures; ++k) {
    fli_writer::Picture picture(fli_writer::kPixels);
    for (int y = 0; y < fli_writer::kHeight; ++y) {
      for (int x = 0; x < fli_writer::kWidth; ++x) {
        int index = (x / 8 + y / 8 * 40 + k * 51) & 0xFF;
        if (((x + k) % 7 == 0) || ((y + 2 * k) % 5 == 0)) index = (x * y + k) & 0xFF;  // fine lines
        if (x == 0 || y == 0 || x == fli_writer::kWidth - 1 || y == fli_writer::kHeight - 1) {
          index = 255 - k;  // the edges must reach the area's edges
        }
        picture[static_cast<size_t>(y * fli_writer::kWidth + x)] = static_cast<uint8_t>(index);
      }
    }
    fli_writer::Palette palette{};
    for (int i = 0; i < 256; ++i) {
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>((i + 13 * k) % 64),
                                         static_cast<uint8_t>((i / 4 + 7 * k) % 64),
                                         static_cast<uint8_t>((255 - i + 29 * k) % 64)};
    }
    pictures.push_back(std::move(picture));
    palettes.push_back(palette);
  }
  try {
    fli_writer::WriteFile(argv[1], fli_writer::EncodeFile(
                                       fli_writer::EncodeAnimation(pictures, palettes, 70)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
