// Turns the pictures of a playback into the frames of an animated GIF: each frame the rectangle
// of pixels whose colour changed since the picture the GIF shows before it, with a local palette
// when its colours are not the first picture's, and a delay in hundredths of a second.
//
// Delays: picture k ends at the sum of the frame times up to it; a frame's delay is that end
// rounded to hundredths less the rounded end of the frame before, so the rounding never adds up
// and the GIF lasts as long as the animation. A frame under 2 hundredths (browsers show those as
// 10) is merged with the next: its picture is left out and the next frame starts where it would
// have. A picture the same as the one shown only lengthens the frame before it, and a frame longer
// than a GIF delay can say (655.35 s) goes on in frames that change nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace fli2gif {

// Frame times in ticks of 1/7000 s, which hold a jiffy (1/70 s, 100 ticks), a millisecond (7)
// and a hundredth (70) exactly.
inline constexpr uint64_t kTicksPerSecond = 7000;
inline constexpr uint64_t kTicksPerJiffy = 100;
inline constexpr uint64_t kTicksPerMs = 7;
inline constexpr uint64_t kTicksPerCentisecond = 70;

struct PlannedFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;                // width x height, row by row
  std::optional<platform::DacPalette> local;  // colours when not the global palette's
  // What the GIF showed in the rectangle before (empty for the first frame), and with which
  // colours, so that the encoder may make the pixels whose colour stays transparent.
  std::vector<uint8_t> before;
  platform::DacPalette colours{};
  platform::DacPalette before_colours{};
  int delay_cs = 0;

  // An index that no pixel whose colour changes uses, with the rectangle in which every pixel
  // whose colour stays has that index; nullopt when every pixel changes or every index is used.
  std::optional<std::pair<uint8_t, std::vector<uint8_t>>> WithTransparency() const;
};

class GifFramePlanner {
 public:
  using FrameSink = std::function<void(PlannedFrame&&)>;
  GifFramePlanner(int width, int height, FrameSink sink);

  // The next picture and how long it stays. The first picture's colours are the global palette.
  void Add(std::span<const uint8_t> pixels, const platform::DacPalette& colours,
           uint64_t duration_ticks);
  // Hands over the last frame. At least one picture must have been added.
  void Finish();

  const platform::DacPalette& global_palette() const { return global_; }

 private:
  static uint64_t Centiseconds(uint64_t ticks) {
    return (ticks + kTicksPerCentisecond / 2) / kTicksPerCentisecond;
  }
  // The frame from the picture shown to `pixels`; nullopt when no pixel's colour changed.
  std::optional<PlannedFrame> Change(std::span<const uint8_t> pixels,
                                     const platform::DacPalette& colours) const;
  bool SameAsShown(std::span<const uint8_t> pixels, const platform::DacPalette& colours) const;
  void Hold(PlannedFrame&& frame, uint64_t start, uint64_t end);
  // Hands `frame` to the sink to stay `delay_cs`, in several GIF frames when that is over 65,535.
  void Emit(PlannedFrame&& frame, uint64_t delay_cs);

  int width_;
  int height_;
  FrameSink sink_;
  bool started_ = false;
  platform::DacPalette global_{};
  // What the GIF shows after the frames planned so far; empty before the first.
  std::vector<uint8_t> shown_;
  platform::DacPalette shown_colours_{};
  // The latest frame, held back until it is known how long it stays.
  std::optional<PlannedFrame> held_;
  uint64_t held_start_ = 0;
  uint64_t held_end_ = 0;
  // A picture under 2 hundredths waiting to be merged with the next, and where the time stands.
  std::vector<uint8_t> pending_;
  platform::DacPalette pending_colours_{};
  bool has_pending_ = false;
  uint64_t now_ = 0;
};

}  // namespace fli2gif
