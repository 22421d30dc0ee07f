// A picture as an input gives it, before it becomes a frame: palette indices with the input's own
// palette (a paletted PNG, a frame of an FLI or FLC), or 8-bit RGB (any other PNG, a GIF's frame
// as composited), and the mapping of either to 256 palette indices.
#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fli_writer/chunk_builders.h"

namespace img2fli {

using Palette8 = std::array<fli_writer::Rgb, 256>;  // components 0 to 255

struct SourcePicture {
  int width = 0;
  int height = 0;
  bool paletted = false;
  std::vector<uint8_t> pixels;  // one index, or 3 components, a pixel, row by row
  Palette8 palette{};           // paletted: the entries the input gives
  int palette_size = 0;         // the rest keep the colours of the picture before
};

// Why an input cannot be read: the message names the file.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A frame of more than 256 colours.
class TooManyColours : public std::runtime_error {
 public:
  explicit TooManyColours(size_t count)
      : std::runtime_error(std::to_string(count) + " colours"), count_(count) {}
  size_t count() const { return count_; }

 private:
  size_t count_;
};

// Palette indices for each picture in turn. A paletted picture keeps its indices. An RGB one has
// each pixel keep the index it had in the picture before when that index still holds its colour,
// other colours take the index they had in the palette before, and new colours the entries no
// pixel uses: so what does not change in the picture does not change in the frame.
class PaletteMapper {
 public:
  // From now on every picture, paletted or not, is given this one palette (0xRRGGBB keys, 256 at
  // the most, in this order): so no frame needs a palette change. Its pictures must show no
  // other colour (Map throws InputError for one that does).
  void KeepOnePalette(const std::vector<uint32_t>& colours);
  // Throws TooManyColours.
  void Map(const SourcePicture& picture, std::vector<uint8_t>& indices, Palette8& palette);

 private:
  void MapToOnePalette(const SourcePicture& picture, std::vector<uint8_t>& indices) const;

  bool MapRgb(const SourcePicture& picture, bool keep_pixels, std::vector<uint8_t>& indices,
              Palette8& palette) const;

  std::optional<std::unordered_map<uint32_t, uint8_t>> one_palette_;  // colour to index
  std::vector<uint8_t> previous_indices_;
  Palette8 previous_palette_{};
};

}  // namespace img2fli
