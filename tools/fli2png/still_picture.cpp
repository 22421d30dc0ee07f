/*
 * Shrinks or enlarges a palette picture to fit a square and turns the result into PNG bytes.
 * FitInSquare picks the size, ScaledRgb resamples to it with the per-axis weights from
 * CoverageAlong, and RgbPngFile encodes those bytes, so the last two must be given the same size.
 * Nothing is shared between calls.
 */
#include "tools/fli2png/still_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fli2png {

namespace {

constexpr int kVgaWidth = 320;
constexpr int kVgaHeight = 200;
constexpr double kVgaScreenAspect = 4.0 / 3.0;

// For each destination index along one axis, the source cells it covers and by how much: the
// box of source [d * ratio, (d + 1) * ratio).
struct Coverage {
  int first = 0;
  std::vector<float> weights;  // for source cells first, first + 1, ...; summing to 1
};

// Scaling 320 cells to 256 gives a ratio of 1.25, so destination 1 covers 1.25 to 2.5: cell 1 with
// weight 0.75 / 1.25 = 0.6 and cell 2 with 0.4. When enlarging, a box can lie inside one cell,
// which then gets weight 1. Both lengths must be positive.
std::vector<Coverage> CoverageAlong(int source, int destination) {
  std::vector<Coverage> result(static_cast<size_t>(destination));
  const double ratio = static_cast<double>(source) / destination;
  for (int d = 0; d < destination; ++d) {
    const double from = d * ratio;
    // Capped so that rounding in the product cannot push the box past the last source cell.
    const double to = std::min<double>(source, (d + 1) * ratio);
    Coverage& c = result[static_cast<size_t>(d)];
    c.first = std::min(source - 1, static_cast<int>(from));
    for (int s = c.first; s < source && s < to; ++s) {
      const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
      c.weights.push_back(static_cast<float>(overlap / (to - from)));
    }
    if (c.weights.empty()) c.weights.push_back(1.0f);
  }
  return result;
}

}  // namespace

// With side 256, a 320 x 200 picture gives 256 x 192, and a 100 x 400 one gives 64 x 256. The
// shorter side is kept at 1 or more, as a very long picture would otherwise round to 0.
PictureSize FitInSquare(int width, int height, int side) {
  const double aspect = width == kVgaWidth && height == kVgaHeight
                            ? kVgaScreenAspect
                            : static_cast<double>(width) / height;
  if (aspect >= 1.0) {
    return {side, std::max(1, static_cast<int>(std::lround(side / aspect)))};
  }
  return {std::max(1, static_cast<int>(std::lround(side * aspect))), side};
}

std::vector<uint8_t> ScaledRgb(const StillPicture& picture, PictureSize size) {
  const std::vector<Coverage> across = CoverageAlong(picture.width, size.width);
  const std::vector<Coverage> down = CoverageAlong(picture.height, size.height);
  // Rows first: each source row scaled across, in floating point, then the rows averaged down.
  const size_t row_floats = static_cast<size_t>(size.width) * 3;
  std::vector<float> rows(static_cast<size_t>(picture.height) * row_floats, 0.0f);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* source = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    float* row = rows.data() + static_cast<size_t>(y) * row_floats;
    for (int x = 0; x < size.width; ++x) {
      const Coverage& c = across[static_cast<size_t>(x)];
      for (size_t k = 0; k < c.weights.size(); ++k) {
        // Colours are averaged, not indices, since neighbouring indices may stand for unrelated
        // colours.
        const auto& colour = picture.colours[source[c.first + static_cast<int>(k)]];
        for (int channel = 0; channel < 3; ++channel) {
          row[x * 3 + channel] += c.weights[k] * colour[static_cast<size_t>(channel)];
        }
      }
    }
  }
  std::vector<uint8_t> rgb(row_floats * static_cast<size_t>(size.height));
  for (int y = 0; y < size.height; ++y) {
    const Coverage& c = down[static_cast<size_t>(y)];
    for (size_t i = 0; i < row_floats; ++i) {
      float sum = 0.0f;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        sum += c.weights[k] * rows[(static_cast<size_t>(c.first) + k) * row_floats + i];
      }
      // Rounded only here, so the two passes add no rounding to bytes in between.
      rgb[static_cast<size_t>(y) * row_floats + i] =
          static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
    }
  }
  return rgb;
}

std::vector<uint8_t> RgbPngFile(std::span<const uint8_t> rgb, PictureSize size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.width);
  image.height = static_cast<png_uint_32>(size.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  // Without a buffer, libpng only reports the size needed in `bytes`; the second call does the
  // writing. A row stride of 0 means rows packed without gaps.
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  std::vector<uint8_t> file(bytes);
  if (!png_image_write_to_memory(&image, file.data(), &bytes, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  // The second call sets `bytes` to the length really written.
  file.resize(bytes);
  return file;
}

}  // namespace fli2png
