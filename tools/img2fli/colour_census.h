// The distinct colours of an animation's pictures, counted as they come, up to one more than a
// palette holds: when they fit in 256, the whole animation can keep one palette, and no frame
// needs a palette change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/img2fli/source_picture.h"

namespace img2fli {

class ColourCensus {
 public:
  ColourCensus() : seen_(size_t{1} << 24, false) {}

  void Add(uint32_t key);
  // The RGB pixels of `rgb` (3 bytes a pixel), or the colours a paletted picture's pixels use.
  void AddRgb(std::span<const uint8_t> rgb);
  void AddPicture(const SourcePicture& picture);

  bool fits() const { return colours_.size() <= 256; }
  // The colours, as 0xRRGGBB keys, in the order they were first met.
  const std::vector<uint32_t>& colours() const { return colours_; }

 private:
  std::vector<bool> seen_;
  std::vector<uint32_t> colours_;
};

}  // namespace img2fli
