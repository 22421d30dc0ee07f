// make_long_animation FILE [FRAMES]: a long animation for timing whole decoders: a byte-run key
// frame every 100 frames, line deltas of moving discs between them, and part of the palette
// turning every 10 frames. 10,000 frames unless told otherwise.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "tools/make_animations/animation_builder.h"
#include "tools/make_animations/canvas.h"

namespace {

using animations::Canvas;
using animations::Palette;
using animations::PixelCoding;

// Frame 0 counts as a key frame too, so line deltas only ever follow a picture already in the
// builder.
constexpr int kKeyFrameEvery = 100;
constexpr int kPaletteTurnEvery = 10;
constexpr int kDiscs = 6;

// Entries 0 to 31 stay the same for every turn, entries 32 to 63 rotate with a period of 32 turns,
// and the rest stay black. With turn 1, entry 32 takes k = 1 and becomes (2, 62, 1). Every level
// stays within 0 to 63, the largest being 63 - 0.
Palette PaletteAt(int turn) {
  Palette palette{};
  for (int i = 0; i < 32; ++i) {  // the background gradient
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i),
                                       static_cast<uint8_t>(20 + i)};
  }
  for (int i = 0; i < 32; ++i) {  // the discs' colours, turned
    const int k = (i + turn) % 32;
    palette[static_cast<size_t>(32 + i)] = {static_cast<uint8_t>(k * 2),
                                            static_cast<uint8_t>(63 - k), static_cast<uint8_t>(k)};
  }
  return palette;
}

// The picture depends on the frame number alone, so repeated runs draw the same animation. The
// rows use colours 0 to 31 (row 199 gives 199 * 32 / 200 = 31), and the discs start at 32, inside
// the turning part of the palette.
fli_writer::Picture PictureAt(int frame) {
  Canvas canvas;
  for (int y = 0; y < fli_writer::kHeight; ++y) {
    canvas.FillRect(0, y, fli_writer::kWidth, 1,
                    static_cast<uint8_t>(y * 32 / fli_writer::kHeight));
  }
  for (int disc = 0; disc < kDiscs; ++disc) {
    // Each disc has its own speed and starting phase, so the discs drift apart and cross instead
    // of moving as one group.
    const double t = frame * (0.02 + 0.005 * disc) + disc;
    const int x = 160 + static_cast<int>(130 * std::sin(t * 1.3));
    const int y = 100 + static_cast<int>(80 * std::cos(t));
    canvas.FillDisc(x, y, 10 + 2 * disc, static_cast<uint8_t>(32 + disc * 5));
  }
  return canvas.picture();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_long_animation FILE [FRAMES]\n";
    return 1;
  }
  // atoi gives 0 for text that does not start with a number, and the range check below then
  // refuses it.
  const int frames = argc == 3 ? std::atoi(argv[2]) : 10000;
  if (frames < 1 || frames > 65534) {
    std::cerr << "make_long_animation: FRAMES is 1 to 65534\n";
    return 1;
  }
  try {
    animations::AnimationBuilder builder(1);
    for (int frame = 0; frame < frames; ++frame) {
      // Frames 0, 100, 200 and so on are key frames. The palette turn is frame / 10, so frame 100
      // is both a key frame and the first frame of turn 10.
      const PixelCoding coding =
          frame % kKeyFrameEvery == 0 ? PixelCoding::ByteRun : PixelCoding::LineDelta;
      builder.AddFrame(PictureAt(frame), PaletteAt(frame / kPaletteTurnEvery), coding);
    }
    fli_writer::WriteFile(argv[1], fli_writer::EncodeFile(builder.Finish(PixelCoding::ByteRun)));
  } catch (const std::exception& error) {
    std::cerr << "make_long_animation: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
