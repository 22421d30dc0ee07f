/*
 * Gathers distinct colours as 24-bit keys, with one flag for each possible key, until a 257th
 * makes fits() false and further counting stops.
 */
#include "tools/img2fli/colour_census.h"

#include <array>

namespace img2fli {

void ColourCensus::Add(uint32_t key) {
  if (!fits() || seen_[key]) return;  // past 256 the count no longer matters
  seen_[key] = true;
  colours_.push_back(key);
}

void ColourCensus::AddRgb(std::span<const uint8_t> rgb) {
  // No 24-bit key equals this, so the first pixel always reaches Add; after it, runs of one colour
  // skip the lookup.
  uint32_t last = UINT32_MAX;
  for (size_t at = 0; at + 3 <= rgb.size() && fits(); at += 3) {
    const uint32_t key = uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
    if (key == last) continue;
    last = key;
    Add(key);
  }
}

void ColourCensus::AddPicture(const SourcePicture& picture) {
  if (!picture.paletted) {
    AddRgb(picture.pixels);
    return;
  }
  std::array<bool, 256> used{};
  for (const uint8_t index : picture.pixels) used[index] = true;
  for (size_t i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    const fli_writer::Rgb& colour = picture.palette[i];
    Add(uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue);
  }
}

}  // namespace img2fli
