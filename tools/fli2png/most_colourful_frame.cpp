/*
 * Picks the picture with the most distinct colours out of a run of frames. Consider brings the
 * pixel counts per palette index up to date, from scratch when the number of pixels changes and
 * otherwise by comparing with the frame before. From the counts it derives the set of indices
 * present, and it has the colours counted again if that set or the palette differs. The counts
 * describe the pixels held in counted_, so the two must change together.
 */
#include "tools/fli2png/most_colourful_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fli2png {
namespace {

constexpr size_t kBlockBytes = 64;
constexpr size_t kParts = 4;  // of the counts of pixels that arrive, and of those that leave

// Bit i set where a[i] != b[i], for 64 bytes: 16 at a time in vector registers where there are.
uint64_t DifferingBytes(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  const auto same_at = [&](size_t i) -> uint64_t {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
  };
  // The masks mark equal bytes, hence the inversion: if only byte 17 differs, same_at(16) is
  // 0xFFFD and the result has just bit 17 set.
  return ~(same_at(0) | same_at(16) << 16 | same_at(32) << 32 | same_at(48) << 48);
#else
  uint64_t differing = 0;
  for (size_t i = 0; i < kBlockBytes; ++i) differing |= uint64_t{a[i] != b[i]} << i;
  return differing;
#endif
}

}  // namespace

void MostColourfulFrame::Consider(const ShownFrame& frame) {
  bool pixels_changed = true;
  if (counted_.size() != frame.pixels.size()) {
    CountAll(frame.pixels);
  } else {
    pixels_changed = CountChanges(frame.pixels);
  }
  if (pixels_changed) {
    // Which indices are on the picture: the sum of their counts' parts.
    std::array<int32_t, 256> pixels{};
    // A single part may be negative: a pixel counted in part 0 by CountAll can leave through part
    // 5, and the 1 and -1 cancel only in the sum.
    for (const auto& counts : pixels_of_index_) {
      for (size_t index = 0; index < 256; ++index) pixels[index] += counts[index];
    }
    std::bitset<256> present;
    for (size_t index = 0; index < 256; ++index) present[index] = pixels[index] != 0;
    if (present != present_) {
      present_ = present;
      indices_changed_ = true;
    }
  }
  if (indices_changed_ || counted_colours_ != *frame.colours) {
    counted_colours_ = *frame.colours;
    colours_ = DistinctColours(counted_colours_);
    indices_changed_ = false;
  }
  if (colours_ > best_colours_) {
    best_colours_ = colours_;
    chosen_ = StillPicture::Of(frame);
  }
}

void MostColourfulFrame::CountAll(std::span<const uint8_t> pixels) {
  counted_.assign(pixels.begin(), pixels.end());
  for (auto& counts : pixels_of_index_) counts.fill(0);
  for (const uint8_t index : pixels) ++pixels_of_index_[0][index];
}

bool MostColourfulFrame::CountChanges(std::span<const uint8_t> pixels) {
  const uint8_t* now = pixels.data();
  uint8_t* before = counted_.data();
  const size_t size = pixels.size();
  bool changed = false;
  size_t block = 0;
  for (; block + kBlockBytes <= size; block += kBlockBytes) {
    uint64_t differing = DifferingBytes(now + block, before + block);
    if (differing == 0) continue;
    changed = true;
    // One step for each pixel that changed.
    do {
      const size_t at = block + static_cast<size_t>(std::countr_zero(differing));
      const size_t part = at % kParts;
      --pixels_of_index_[kParts + part][before[at]];
      ++pixels_of_index_[part][now[at]];
      // Clears the lowest set bit, so 0b1100 becomes 0b1000 and the next pass finds bit 3 instead
      // of bit 2.
      differing &= differing - 1;
    } while (differing != 0);
    // This has to follow the loop, which still takes the old indices from before.
    std::memcpy(before + block, now + block, kBlockBytes);
  }
  // The pixels after the last whole block: a picture of 100 leaves 36 for this loop.
  for (; block < size; ++block) {
    if (now[block] == before[block]) continue;
    changed = true;
    --pixels_of_index_[kParts][before[block]];
    ++pixels_of_index_[0][now[block]];
    before[block] = now[block];
  }
  return changed;
}

int MostColourfulFrame::DistinctColours(const platform::DacPalette& colours) const {
  std::array<uint32_t, 256> shown{};
  size_t count = 0;
  for (size_t index = 0; index < 256; ++index) {
    if (!present_[index]) continue;
    const auto& c = colours[index];
    shown[count++] = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
  }
  // std::unique drops only neighbouring equals, so the colours are sorted first; indices that
  // share a colour then count once.
  std::sort(shown.begin(), shown.begin() + static_cast<long>(count));
  return static_cast<int>(std::unique(shown.begin(), shown.begin() + static_cast<long>(count)) -
                          shown.begin());
}

}  // namespace fli2png
