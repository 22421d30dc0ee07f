// Writes the animations the terminal benchmarks play into the folder named on the command line,
// all at 70 frames a second (speed 1):
//   SPARSE.FLI  every frame repaints one 32 x 20 tile of a busy picture: 1 % of the pixels;
//   FULL.FLI    every frame changes every pixel (the picture's colours roll through the palette).
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include "tools/fli_writer/fli_writer.h"

namespace {

using fli_writer::Palette;
using fli_writer::Picture;

constexpr int kFrames = 210;  // three seconds at 70 frames a second

Palette SmoothPalette() {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    const double t = i * 2 * 3.14159265 / 256;
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(31.5 + 31.5 * std::sin(t)),
                                       static_cast<uint8_t>(31.5 + 31.5 * std::sin(t + 2.1)),
                                       static_cast<uint8_t>(31.5 + 31.5 * std::sin(t + 4.2))};
  }
  return palette;
}

// A plasma: smooth at a glance, but every pixel of its own.
Picture Plasma(int shift) {
  Picture picture(fli_writer::kPixels);
  for (int y = 0; y < fli_writer::kHeight; ++y) {
    for (int x = 0; x < fli_writer::kWidth; ++x) {
      const double v = std::sin(x / 13.0) + std::sin(y / 9.0) + std::sin((x + y) / 17.0) +
                       std::sin(std::hypot(x - 160, y - 100) / 11.0);
      picture[static_cast<size_t>(y * 320 + x)] =
          static_cast<uint8_t>(static_cast<int>(64 + 32 * v) + shift);
    }
  }
  return picture;
}

fli_writer::Animation Sparse() {
  std::vector<Picture> pictures;
  Picture picture = Plasma(0);
  for (int frame = 0; frame < kFrames; ++frame) {
    const int tile = frame * 37 % 100;  // the tiles in a scattered order
    const int left = tile % 10 * 32, top = tile / 10 * 20;
    for (int y = top; y < top + 20; ++y) {
      for (int x = left; x < left + 32; ++x) {
        uint8_t& p = picture[static_cast<size_t>(y * 320 + x)];
        p = static_cast<uint8_t>(p + 128);
      }
    }
    pictures.push_back(picture);
  }
  return fli_writer::EncodeAnimation(pictures, std::vector<Palette>(kFrames, SmoothPalette()), 1);
}

fli_writer::Animation Full() {
  std::vector<Picture> pictures;
  for (int frame = 0; frame < kFrames; ++frame) pictures.push_back(Plasma(frame * 3));
  return fli_writer::EncodeAnimation(pictures, std::vector<Palette>(kFrames, SmoothPalette()), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: terminal_animations OUTDIR\n";
    return 1;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    fli_writer::WriteFile(out / "SPARSE.FLI", fli_writer::EncodeFile(Sparse()));
    fli_writer::WriteFile(out / "FULL.FLI", fli_writer::EncodeFile(Full()));
  } catch (const std::exception& error) {
    std::cerr << "terminal_animations: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
