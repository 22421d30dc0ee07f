// An FLC input with its picture's height cut so that it has at most kPixelBudget pixels, so that
// each run stays quick and small: 4,096 columns are still reached (with 256 rows), and 4,096 rows
// (with at most 256 columns); sides above 4,096 are left as they are, to be refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/flc_format.h"
#include "playback/fli_format.h"

namespace fuzz {

inline constexpr uint32_t kPixelBudget = uint32_t{1} << 20;

inline std::vector<uint8_t> BoundedFlcPicture(const uint8_t* data, size_t size) {
  constexpr size_t kWidthAt = 8;
  constexpr size_t kHeightAt = 10;
  std::vector<uint8_t> file(data, data + size);
  if (size < kHeightAt + 2) return file;
  const uint32_t width = playback::ReadU16(file.data() + kWidthAt);
  const uint32_t height = playback::ReadU16(file.data() + kHeightAt);
  if (width == 0 || width > playback::kFlcMaxSide || height > playback::kFlcMaxSide) return file;
  if (width * height > kPixelBudget) {
    const uint32_t bounded = kPixelBudget / width;
    file[kHeightAt] = static_cast<uint8_t>(bounded);
    file[kHeightAt + 1] = static_cast<uint8_t>(bounded >> 8);
  }
  return file;
}

}  // namespace fuzz
