// Writes one picture of the machine as an 8-bit indexed PNG: the 320 x 200 palette indices as
// they stand, and the DAC's 256 entries as the PNG palette, each component shown as the VGA
// shows it (its low 6 bits scaled to 0-255).
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace fli2png {

// The 8-bit value the VGA shows for DAC component `value`: ((value AND 63) x 255 + 31) / 63.
constexpr uint8_t ShownComponent(uint8_t value) {
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}

// 256 entries of red, green and blue as the PNG palette holds them.
using PngPalette = std::array<uint8_t, 256 * 3>;
// The palette of the colours the display shows (ShownFrame::colours), as they stand.
PngPalette PngPaletteOf(const platform::DacPalette& colours);

// Makes the PNG files of one picture after another in memory of its own, kept from picture to
// picture (the file's bytes, the filtered rows, the compressor's state), so that a long export
// allocates nothing per picture. One encoder per thread.
//
// The PNG chunks are framed here and the picture data compressed straight through zlib rather
// than by libpng: libpng sets up a new compressor for every picture, and at the same settings took
// about twice as long for a picture of moving shapes (bench/png_encode). libspng took as long as
// libpng; libdeflate's fastest level took three times as long as zlib's run-length matching on
// such a picture (it was quicker only on a dithered one).
class IndexedPngEncoder {
 public:
  IndexedPngEncoder();
  ~IndexedPngEncoder();
  IndexedPngEncoder(const IndexedPngEncoder&) = delete;
  IndexedPngEncoder& operator=(const IndexedPngEncoder&) = delete;

  // The whole file; valid until the next call. `pixels` holds at least width x height indices.
  std::span<const uint8_t> Encode(std::span<const uint8_t> pixels, int width, int height,
                                  const PngPalette& palette);

 private:
  void BeginChunk(const char (&type)[5], size_t length);
  void EndChunk(size_t chunk_start);

  z_stream stream_{};
  std::vector<uint8_t> rows_;  // each row after its filter byte
  std::vector<uint8_t> file_;
};

// Writes `bytes` as the file `path`, replacing one that is there. Throws std::runtime_error, and
// then leaves no file at `path`; SIGINT, SIGTERM or SIGHUP meanwhile remove it too (the calling
// thread blocks them: output_file::BlockRemovalSignals).
void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace fli2png
