/*
 * Builds an animation frame by frame, coding each picture against what the frames before it leave
 * showing. AddFrame has FrameTo compare the new picture and palette with picture_ and palette_,
 * and only then replaces them. The first picture and palette are kept aside so that Finish can
 * code the ring frame back to them. Finish moves the animation out, so it is the last call on a
 * builder.
 */
#include "tools/make_animations/animation_builder.h"

#include <stdexcept>
#include <utility>

namespace animations {

using fli_writer::Chunk;
using fli_writer::Frame;

AnimationBuilder::AnimationBuilder(uint16_t speed_jiffies) {
  animation_.header.speed = speed_jiffies;
}

Frame AnimationBuilder::FrameTo(const Picture& picture, const Palette& palette, PixelCoding coding,
                                bool first) const {
  if (coding == PixelCoding::Smallest) {
    return first ? fli_writer::EncodeFirstFrame(picture, palette)
                 : fli_writer::EncodeChange(picture_, palette_, picture, palette);
  }
  Frame frame;
  // Frame 1 has no palette to differ from, so it carries the whole one.
  if (first) {
    frame.chunks.push_back(fli_writer::EncodeFullPalette(palette));
  } else if (auto change = fli_writer::EncodePaletteChange(palette_, palette)) {
    frame.chunks.push_back(std::move(*change));
  }
  switch (coding) {
    case PixelCoding::ByteRun:
      frame.chunks.push_back(fli_writer::EncodeByteRun(picture));
      break;
    case PixelCoding::Copy:
      frame.chunks.push_back(fli_writer::CopyChunk(picture));
      break;
    case PixelCoding::LineDelta:
      if (first) throw std::invalid_argument("frame 1 has no picture before it");
      frame.chunks.push_back(fli_writer::EncodeLineDelta(picture_, picture));
      break;
    // Usable for frame 1 too, since the delta starts from a picture of zeros and not from
    // picture_.
    case PixelCoding::BlackThenDelta: {
      const Picture black(fli_writer::kPixels, 0);
      frame.chunks.push_back(fli_writer::BlackChunk());
      frame.chunks.push_back(fli_writer::EncodeLineDelta(black, picture));
      break;
    }
    case PixelCoding::Smallest:
      break;
  }
  return frame;
}

void AnimationBuilder::AddFrame(const Picture& picture, const Palette& palette,
                                PixelCoding coding) {
  if (picture.size() != static_cast<size_t>(fli_writer::kPixels)) {
    throw std::invalid_argument("a picture is 64,000 bytes");
  }
  const bool first = animation_.frames.empty();
  // FrameTo must run before picture_ and palette_ change, or it would compare the picture with
  // itself.
  animation_.frames.push_back(FrameTo(picture, palette, coding, first));
  if (first) {
    first_picture_ = picture;
    first_palette_ = palette;
  }
  picture_ = picture;
  palette_ = palette;
}

void AnimationBuilder::AddEmptyFrame() {
  // An empty frame keeps what is showing, so a picture must come first.
  if (animation_.frames.empty()) throw std::logic_error("frame 1 must show a picture");
  animation_.frames.push_back(Frame{});
}

fli_writer::Animation AnimationBuilder::Finish(PixelCoding ring_coding) {
  if (animation_.frames.empty()) throw std::logic_error("an animation needs a frame");
  // Passed as not first, so its palette chunk holds just the changes from the last palette.
  animation_.frames.push_back(FrameTo(first_picture_, first_palette_, ring_coding, false));
  // Padding waits until here so that it covers the ring frame as well, whenever it was asked for.
  if (pad_to_even_) {
    for (Frame& frame : animation_.frames) {
      for (Chunk& chunk : frame.chunks) chunk = fli_writer::PaddedToEven(std::move(chunk));
    }
  }
  return std::move(animation_);
}

fli_writer::Rgb Dimmed(fli_writer::Rgb colour, int numerator, int denominator) {
  // Multiplying before dividing keeps the precision: 50 at 2 / 3 is 100 / 3 = 33.
  auto scale = [&](uint8_t v) { return static_cast<uint8_t>(v * numerator / denominator); };
  return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

Palette Dimmed(const Palette& palette, int numerator, int denominator) {
  Palette dimmed{};
  for (size_t i = 0; i < palette.size(); ++i)
    dimmed[i] = Dimmed(palette[i], numerator, denominator);
  return dimmed;
}

}  // namespace animations
