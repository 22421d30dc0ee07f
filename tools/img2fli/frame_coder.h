// One frame record, the smallest the format allows for a change of picture and palette: the
// palette entries that changed (in runs), then the smallest of the pixel chunks a reader can
// apply: none when the picture stays, the line delta (and in an FLC the word delta) from the
// picture before, the byte run, the copy, black, or black followed by a delta from black. Each
// line's packets are chosen exactly (tools/img2fli/line_packets.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tools/fli_writer/fli_writer.h"

namespace img2fli {

enum class Format { Fli, Flc };

// Components as the file stores them: 0 to 63 in an FLI, 0 to 255 in an FLC.
using FilePalette = std::array<fli_writer::Rgb, 256>;

struct PictureShape {
  Format format = Format::Fli;
  int width = 320;
  int height = 200;
  size_t pixel_count() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

// The frame that shows `after` with `after_palette`. With `before` empty it is a first frame:
// it assumes nothing on the screen and sets the whole palette.
fli_writer::Frame CodeFrame(const PictureShape& shape, std::span<const uint8_t> before,
                            const FilePalette& before_palette, std::span<const uint8_t> after,
                            const FilePalette& after_palette);

}  // namespace img2fli
