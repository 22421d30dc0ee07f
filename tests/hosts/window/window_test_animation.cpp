// Writes the animations the window journey plays: five pictures that each stay for about a second
// (speed 70), with fine detail that a wrong stretch would lose and palettes whose
// components run over the whole 0-63 range; or, for a FILE ending in .flc, an FLC of 400 x 100
// (4:1) with such detail, three pictures of a second each in colours of 8 bits a component; or,
// for a FILE ending in -sixteen.fli, one picture of every index that sets only entries 0-15.
//
//   window_test_animation FILE
#include <cstdio>
#include <exception>
#include <string_view>

#include "tools/fli_writer/fli_writer.h"

namespace {

fli_writer::FlcAnimation WideFlc() {
  constexpr int kWidth = 400, kHeight = 100;
  std::vector<fli_writer::Picture> pictures;
  std::vector<fli_writer::Palette256> palettes;
  for (int k = 0; k < 3; ++k) {
    fli_writer::Picture picture(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int index = (x / 4 + y / 4 * 100 + k * 37) & 0xFF;
        if ((x + k) % 5 == 0 || (y + k) % 3 == 0) index = (x * y + k) & 0xFF;
        if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) index = 255 - k;
        picture[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(index);
      }
    }
    fli_writer::Palette256 palette{};
    for (int i = 0; i < 256; ++i) {
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i + 61 * k),
                                         static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 + k)};
    }
    pictures.push_back(std::move(picture));
    palettes.push_back(palette);
  }
  return fli_writer::EncodeFlcAnimation(pictures, palettes, kWidth, kHeight, 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_test_animation FILE\n");
    return 2;
  }
  if (std::string_view(argv[1]).ends_with("-sixteen.fli")) {
    // Frame 1 sets entries 0-15 alone; every other index shows what the mode set loaded.
    fli_writer::Picture picture(fli_writer::kPixels);
    for (size_t i = 0; i < picture.size(); ++i) {
      picture[i] = static_cast<uint8_t>((i % 320) / 20 + (i / 320) / 13 * 16);
    }
    fli_writer::Animation animation;
    animation.header.speed = 70;
    animation.frames = {
        fli_writer::FrameOf({fli_writer::PaletteChunk({{0, std::vector<fli_writer::Rgb>(
                                                               16, fli_writer::Rgb{63, 0, 32})}}),
                             fli_writer::CopyChunk(picture)}),
        fli_writer::Frame{}, fli_writer::Frame{}, fli_writer::Frame{}};
    try {
      fli_writer::WriteFile(argv[1], fli_writer::EncodeFile(animation));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (std::string_view(argv[1]).ends_with(".flc")) {
    try {
      fli_writer::WriteFile(argv[1], fli_writer::EncodeFlcFile(WideFlc()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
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
