// Draws the animations that build-web/player-demo.html plays, with the project's own writer: the
// demo FLIs, and an FLC of another size (200 x 120: colour bands that roll under a bouncing bar).
// Run by Node at build time: player_demo_files OUTDIR.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/fli_writer/fli_writer.h"
#include "tools/make_animations/demo_animations.h"

namespace {

fli_writer::FlcAnimation MakeBandsAnimation() {
  constexpr int kWidth = 200;
  constexpr int kHeight = 120;
  constexpr int kFrames = 36;
  fli_writer::Palette256 palette{};
  for (int i = 0; i < 256; ++i) {
    // The 256 entries make one full turn of the sine, so 255 runs smoothly into the low ones. Red,
    // green and blue lie about a third of a turn apart, and 128 + 127 * sin stays within 1 to 255.
    // Entry 0 comes out as (128, 237, 17).
    const double t = i / 256.0 * 2 * M_PI;
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(128 + 127 * std::sin(t)),
                                       static_cast<uint8_t>(128 + 127 * std::sin(t + 2.1)),
                                       static_cast<uint8_t>(128 + 127 * std::sin(t + 4.2))};
  }
  std::vector<fli_writer::Picture> pictures;
  std::vector<fli_writer::Palette256> palettes;
  for (int n = 0; n < kFrames; ++n) {
    fli_writer::Picture picture(static_cast<size_t>(kWidth) * kHeight);
    // Top row of the 16-row bar: 0 in frame 0, 104 in frame 18, where it fills rows 104 to 119,
    // and 9 in frame 35, ready to loop.
    const int bar = static_cast<int>((kHeight - 16) * std::fabs(std::sin(n * M_PI / kFrames)));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool on_bar = y >= bar && y < bar + 16;
        // Colour 0 is kept for the bar; the modulo gives the bands 1 to 255. Each frame shifts
        // them 7 colours along the diagonal.
        picture[static_cast<size_t>(y) * kWidth + x] =
            on_bar ? 0 : static_cast<uint8_t>(1 + (x + y + n * 7) % 255);
      }
    }
    pictures.push_back(std::move(picture));
    // The same palette goes in once for each picture, keeping the two lists equally long.
    palettes.push_back(palette);
  }
  return fli_writer::EncodeFlcAnimation(pictures, palettes, kWidth, kHeight, 50);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: player_demo_files OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  for (const auto& demo : animations::MakeDemoAnimations()) {
    fli_writer::WriteFile(out / demo.file_name, fli_writer::EncodeFile(demo.animation));
  }
  fli_writer::WriteFile(out / "BANDS.FLC", fli_writer::EncodeFlcFile(MakeBandsAnimation()));
  return 0;
}
