// Writes the animations the tmux tests play into the folder named on the command line:
// OXTA.DAT (a short intro), MOVIE.FLI (a bar crossing a gradient at 70 frames a second, with a
// palette that turns), CUT.FLI (MOVIE.FLI cut off inside its fifth frame), SLOW.FLI (four frames
// of seven seconds each), PAUSE.FLI (three frames of nearly three seconds each), ZERO.FLI (60
// frames at speed 0, each picture different), WIDE.FLC (640 x 160, two halves in 8-bit colours
// that a 6-bit DAC could not show) and HELD.FLI (the held picture of the graphics tests, two frames
// of half a second).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include "held_picture.h"
#include "tools/fli_writer/fli_writer.h"

namespace {

using fli_writer::Palette;
using fli_writer::Picture;

fli_writer::Animation MakeMovie(int frames, uint16_t speed) {
  std::vector<Picture> pictures;
  std::vector<Palette> palettes;
  for (int f = 0; f < frames; ++f) {
    Picture picture(fli_writer::kPixels);
    for (int y = 0; y < fli_writer::kHeight; ++y) {
      for (int x = 0; x < fli_writer::kWidth; ++x) {
        const bool bar = x >= f * 8 % 320 && x < f * 8 % 320 + 24 && y >= 60 && y < 140;
        picture[static_cast<size_t>(y * 320 + x)] = bar ? 255 : static_cast<uint8_t>((x + y) % 200);
      }
    }
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 63 / 255),
                                         static_cast<uint8_t>((i + f) % 64), 20};
    }
    palette[255] = {63, 63, 63};
    pictures.push_back(std::move(picture));
    palettes.push_back(palette);
  }
  return fli_writer::EncodeAnimation(pictures, palettes, speed);
}

fli_writer::FlcAnimation MakeWide() {
  constexpr int kWideWidth = 640, kWideHeight = 160;
  std::vector<Picture> pictures;
  std::vector<fli_writer::Palette256> palettes;
  for (int f = 0; f < 2; ++f) {
    Picture picture(static_cast<size_t>(kWideWidth * kWideHeight));
    for (int y = 0; y < kWideHeight; ++y) {
      for (int x = 0; x < kWideWidth; ++x) {
        picture[static_cast<size_t>(y * kWideWidth + x)] = x < kWideWidth / 2 ? 1 : 2;
      }
    }
    fli_writer::Palette256 palette{};
    palette[1] = {0x81, 0x42, 0xC3};
    palette[2] = {0xFE, 0xFD, static_cast<uint8_t>(0x80 + f)};
    pictures.push_back(std::move(picture));
    palettes.push_back(palette);
  }
  return fli_writer::EncodeFlcAnimation(pictures, palettes, kWideWidth, kWideHeight, 100);
}

fli_writer::Animation MakeHeld() {
  const auto colours = held_picture::Palette();
  Palette palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {colours[i][0], colours[i][1], colours[i][2]};
  }
  return fli_writer::EncodeAnimation({held_picture::Pixels(), held_picture::Pixels()},
                                     {palette, palette}, 35);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_terminal_animations OUTDIR\n";
    return 1;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    fli_writer::WriteFile(out / "OXTA.DAT", fli_writer::EncodeFile(MakeMovie(8, 2)));
    const fli_writer::Bytes movie = fli_writer::EncodeFile(MakeMovie(40, 1));
    fli_writer::WriteFile(out / "MOVIE.FLI", movie);
    fli_writer::WriteFile(out / "SLOW.FLI", fli_writer::EncodeFile(MakeMovie(4, 500)));
    fli_writer::WriteFile(out / "PAUSE.FLI", fli_writer::EncodeFile(MakeMovie(3, 200)));
    fli_writer::WriteFile(out / "ZERO.FLI", fli_writer::EncodeFile(MakeMovie(60, 0)));
    fli_writer::WriteFile(out / "WIDE.FLC", fli_writer::EncodeFlcFile(MakeWide()));
    fli_writer::WriteFile(out / "HELD.FLI", fli_writer::EncodeFile(MakeHeld()));
    // Cut inside frame 5: the header and four frames are whole.
    size_t at = 128;
    for (int frame = 0; frame < 4; ++frame) {
      at += movie[at] | movie[at + 1] << 8 | movie[at + 2] << 16 | static_cast<size_t>(movie[at + 3]) << 24;
    }
    fli_writer::WriteFile(out / "CUT.FLI", fli_writer::Bytes(movie.begin(), movie.begin() + static_cast<long>(at + 40)));
  } catch (const std::exception& error) {
    std::cerr << "make_terminal_animations: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
