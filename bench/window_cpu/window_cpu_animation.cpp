// Writes the animation that the window's processor-time benchmark plays: one jiffy a frame (the
// fastest an FLI file can ask for, about 70 frames a second), every frame changing the whole
// picture and the palette, so that every frame must be presented in full.
//
//   window_cpu_animation FILE [FRAMES]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tools/fli_writer/fli_writer.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: window_cpu_animation FILE [FRAMES]\n");
    return 2;
  }
  const int frames = argc == 3 ? std::atoi(argv[2]) : 140;
  if (frames < 2 || frames > 4000) return 2;
  std::vector<fli_writer::Picture> pictures;
  std::vector<fli_writer::Palette> palettes;
  for (int t = 0; t < frames; ++t) {
    fli_writer::Picture picture(fli_writer::kPixels);
    for (int y = 0; y < fli_writer::kHeight; ++y) {
      for (int x = 0; x < fli_writer::kWidth; ++x) {
        const double v = std::sin((x + 3 * t) * 0.045) + std::sin((y - 2 * t) * 0.06) +
                         std::sin((x + y + 5 * t) * 0.03);
        picture[static_cast<size_t>(y * fli_writer::kWidth + x)] =
            static_cast<uint8_t>(static_cast<int>((v + 3.0) * 42.5) & 0xFF);
      }
    }
    fli_writer::Palette palette{};
    for (int i = 0; i < 256; ++i) {
      const int c = (i + 2 * t) & 0xFF;
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(c / 4), static_cast<uint8_t>((c * 3 / 4) % 64),
                                         static_cast<uint8_t>(63 - c / 4)};
    }
    pictures.push_back(std::move(picture));
    palettes.push_back(palette);
  }
  try {
    fli_writer::WriteFile(argv[1], fli_writer::EncodeFile(
                                       fli_writer::EncodeAnimation(pictures, palettes, 1)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
