// The frame a preview shows: the one with the most distinct colours, the first of equals, so that
// an animation that starts dark, fades in or flies in is shown by a picture with something in it.
// It follows a whole playback without slowing it: each frame's palette indices are counted only
// where they differ from the frame before (most frames change little), and the colours behind
// the indices present are recounted only when that set or the palette changes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/machine.h"
#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/still_picture.h"

namespace fli2png {

class MostColourfulFrame {
 public:
  void Consider(const ShownFrame& frame);
  // True once a frame shows 256 colours: no later frame can have more.
  bool Settled() const { return best_colours_ == 256; }
  // The frame chosen, nothing when none was considered.
  std::optional<StillPicture>& chosen() { return chosen_; }
  int chosen_colours() const { return best_colours_; }

 private:
  void CountAll(std::span<const uint8_t> pixels);
  bool CountChanges(std::span<const uint8_t> pixels);  // false when no pixel changed
  int DistinctColours(const platform::DacPalette& colours) const;

  std::vector<uint8_t> counted_;  // the pixels of the frame counted last
  // Pixels of each index, kept in 8 parts (those that arrive and those that leave, each by
  // position modulo 4, so that no update waits for the one before); only their sum means anything.
  std::array<std::array<int32_t, 256>, 8> pixels_of_index_{};
  std::bitset<256> present_;     // the indices on the picture
  bool indices_changed_ = true;  // some index came or went since the colours were counted
  platform::DacPalette counted_colours_{};
  int colours_ = 0;
  int best_colours_ = 0;
  std::optional<StillPicture> chosen_;
};

}  // namespace fli2png
