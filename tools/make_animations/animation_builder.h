// Builds an animation picture by picture, with the chunk kinds chosen per frame, and closes it
// with the ring frame that turns the last picture back into the first.
#pragma once

#include <cstdint>

#include "tools/fli_writer/fli_writer.h"

namespace animations {

using fli_writer::Palette;
using fli_writer::Picture;

enum class PixelCoding {
  Smallest,        // line delta, byte run or copy, whichever is shortest; nothing when unchanged
  LineDelta,       // the changed lines only (not for frame 1)
  ByteRun,         // the whole picture, run-length coded
  Copy,            // the whole picture, uncoded
  BlackThenDelta,  // a black chunk, then the line delta from black to the picture
};

class AnimationBuilder {
 public:
  explicit AnimationBuilder(uint16_t speed_jiffies);

  // The next frame shows `picture` with `palette`; a palette chunk carries only what changed.
  void AddFrame(const Picture& picture, const Palette& palette,
                PixelCoding coding = PixelCoding::Smallest);
  // A frame record without data: the picture and palette stay.
  void AddEmptyFrame();
  // Every chunk rounded up to an even size, as many writers store them.
  void PadChunksToEven() { pad_to_even_ = true; }

  // The frames so far and the ring frame back to frame 1. Needs at least one frame.
  fli_writer::Animation Finish(PixelCoding ring_coding = PixelCoding::Smallest);

 private:
  fli_writer::Frame FrameTo(const Picture& picture, const Palette& palette, PixelCoding coding,
                            bool first) const;

  fli_writer::Animation animation_;
  Picture first_picture_;
  Palette first_palette_{};
  Picture picture_;  // what the frames so far leave on the screen
  Palette palette_{};
  bool pad_to_even_ = false;
};

// Every component scaled by numerator / denominator (0 to 1), rounded down.
fli_writer::Rgb Dimmed(fli_writer::Rgb colour, int numerator, int denominator);
Palette Dimmed(const Palette& palette, int numerator, int denominator);

}  // namespace animations
