/*
 * Turns pictures into one-byte indices and a palette of 256 entries. Once a common palette is set,
 * each pixel is looked up in it and the palette stays the same. Otherwise a paletted picture keeps
 * its own indices, and an RGB picture reuses the indices and entries of the picture before where
 * the colours match. Each result is the starting point for the next, so pictures have to be mapped
 * in the order they are shown.
 */
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "tools/img2fli/source_picture.h"

namespace img2fli {
namespace {

// Red is in the top byte: (1, 2, 3) gives 0x010203. KeyAt and ColourOf rely on the same layout, as
// do the colours given to KeepOnePalette.
uint32_t KeyOf(const fli_writer::Rgb& colour) {
  return static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 |
         colour.blue;
}

uint32_t KeyAt(const std::vector<uint8_t>& rgb, size_t pixel) {
  const uint8_t* at = &rgb[3 * pixel];
  return static_cast<uint32_t>(at[0]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[2];
}

fli_writer::Rgb ColourOf(uint32_t key) {
  return {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
          static_cast<uint8_t>(key)};
}

}  // namespace

// A colour's index is its place in the list. Call this before the first Map, which takes the
// common palette whenever the table exists.
void PaletteMapper::KeepOnePalette(const std::vector<uint32_t>& colours) {
  one_palette_.emplace();
  previous_palette_ = {};
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    one_palette_->emplace(colours[i], static_cast<uint8_t>(i));
    previous_palette_[i] = ColourOf(colours[i]);
  }
}

void PaletteMapper::MapToOnePalette(const SourcePicture& picture,
                                    std::vector<uint8_t>& indices) const {
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  indices.resize(count);
  // No key has more than 24 bits, so this value matches none and the first pixel is looked up.
  uint32_t last_key = UINT32_MAX;
  uint8_t last_index = 0;
  for (size_t p = 0; p < count; ++p) {
    const uint32_t key = picture.paletted ? KeyOf(picture.palette[picture.pixels[p]])
                                          : KeyAt(picture.pixels, p);
    if (key != last_key) {
      const auto found = one_palette_->find(key);
      if (found == one_palette_->end()) throw InputError("the picture changed while it was read");
      last_key = key;
      last_index = found->second;
    }
    indices[p] = last_index;
  }
}

void PaletteMapper::Map(const SourcePicture& picture, std::vector<uint8_t>& indices,
                        Palette8& palette) {
  if (one_palette_) {
    MapToOnePalette(picture, indices);
    palette = previous_palette_;
    return;
  }
  // Entries past palette_size keep their earlier colours, so they do not count as palette changes.
  if (picture.paletted) {
    indices = picture.pixels;
    palette = previous_palette_;
    std::copy_n(picture.palette.begin(), picture.palette_size, palette.begin());
  } else if (!MapRgb(picture, true, indices, palette)) {
    // Colours kept at several indices left too few entries for the new ones.
    MapRgb(picture, false, indices, palette);
  }
  // Stored only on success: a throw from MapRgb leaves the earlier state as it was.
  previous_indices_ = indices;
  previous_palette_ = palette;
}

// Settles pixels that can keep their index, then colours the old palette has, then gives new
// colours free entries. Returns false when entries run out, which cannot happen without
// keep_pixels, as each colour then takes one entry.
bool PaletteMapper::MapRgb(const SourcePicture& picture, bool keep_pixels,
                           std::vector<uint8_t>& indices, Palette8& palette) const {
  const size_t count = picture.pixels.size() / 3;
  constexpr int kUnassigned = -1;
  std::vector<int> chosen(count, kUnassigned);
  std::array<bool, 256> used{};
  std::unordered_map<uint32_t, int> index_of;
  // The sizes differ for the first picture, which has no indices to keep.
  if (keep_pixels && previous_indices_.size() == count) {
    for (size_t p = 0; p < count; ++p) {
      const uint8_t before = previous_indices_[p];
      const uint32_t key = KeyAt(picture.pixels, p);
      if (KeyOf(previous_palette_[before]) != key) continue;
      chosen[p] = before;
      used[before] = true;
      index_of.try_emplace(key, before);
    }
  }
  std::unordered_map<uint32_t, int> index_before;
  // Counts down so that the lowest entry wins: a colour at 3 and 9 maps to 3.
  for (int entry = 255; entry >= 0; --entry) index_before[KeyOf(previous_palette_[entry])] = entry;

  std::unordered_set<uint32_t> new_colours;
  uint32_t last_key = 0;
  int last_index = kUnassigned;
  for (size_t p = 0; p < count; ++p) {
    if (chosen[p] != kUnassigned) continue;
    const uint32_t key = KeyAt(picture.pixels, p);
    if (last_index != kUnassigned && key == last_key) {
      chosen[p] = last_index;
      continue;
    }
    int index = kUnassigned;
    if (const auto found = index_of.find(key); found != index_of.end()) {
      index = found->second;
    } else if (const auto before = index_before.find(key); before != index_before.end()) {
      index = before->second;
      index_of.emplace(key, index);
      used[static_cast<size_t>(index)] = true;
    } else {
      new_colours.insert(key);
    }
    chosen[p] = index;
    last_key = key;
    last_index = index;
  }
  // The two sets share no colour, so the sum is the number of distinct colours, even when one sits
  // at several indices.
  if (index_of.size() + new_colours.size() > 256) {
    throw TooManyColours(index_of.size() + new_colours.size());
  }
  palette = previous_palette_;
  int free_entry = 0;
  std::vector<uint32_t> ordered(new_colours.begin(), new_colours.end());
  // A set's order is unspecified; sorting makes the palette the same on every run.
  std::sort(ordered.begin(), ordered.end());
  for (const uint32_t key : ordered) {
    while (free_entry < 256 && used[static_cast<size_t>(free_entry)]) ++free_entry;
    if (free_entry == 256) return false;
    // With 0, 1 and 3 used, two new colours get 2 and 4.
    used[static_cast<size_t>(free_entry)] = true;
    palette[static_cast<size_t>(free_entry)] = ColourOf(key);
    index_of.emplace(key, free_entry);
  }
  indices.resize(count);
  for (size_t p = 0; p < count; ++p) {
    // Pixels still unassigned have new colours, all placed by now, so at() finds them.
    const int index = chosen[p] != kUnassigned ? chosen[p] : index_of.at(KeyAt(picture.pixels, p));
    indices[p] = static_cast<uint8_t>(index);
  }
  return true;
}

}  // namespace img2fli
