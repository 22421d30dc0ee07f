// Encoders from whole pictures (64,000 palette indices, row by row) and palettes to chunks and
// frames: a byte-run picture, the line delta between two pictures, the palette packets between two
// palettes, and whole animations from a list of pictures with the ring frame made for them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/fli_writer/chunk_builders.h"
#include "tools/fli_writer/fli_records.h"

namespace fli_writer {

using Picture = std::vector<uint8_t>;  // kPixels bytes
using Palette = std::array<Rgb, 256>;  // components 0 to 63

// The pictures must be kPixels bytes long; else std::invalid_argument.
Chunk EncodeByteRun(std::span<const uint8_t> picture);
// Rows from the first to the last that differ; a line delta of 0 lines when nothing differs.
Chunk EncodeLineDelta(std::span<const uint8_t> before, std::span<const uint8_t> after);
// The same for pictures of width x height pixels (FLC).
Chunk EncodeByteRun(std::span<const uint8_t> picture, int width, int height);
Chunk EncodeLineDelta(std::span<const uint8_t> before, std::span<const uint8_t> after, int width,
                      int height);
// All 256 entries in one packet (count 0).
Chunk EncodeFullPalette(const Palette& palette);
// Packets for the entries that differ; nullopt when none does.
std::optional<Chunk> EncodePaletteChange(const Palette& before, const Palette& after);

// The frame that turns (before, before_palette) into (after, after_palette): a palette chunk when
// the palette changes, then the smallest of line delta, byte run and copy, or no pixel chunk when
// the pictures are equal (a frame with nothing changed has no chunks at all).
Frame EncodeChange(std::span<const uint8_t> before, const Palette& before_palette,
                   std::span<const uint8_t> after, const Palette& after_palette);
// Frame 1 from nothing: the full palette and the smaller of byte run and copy.
Frame EncodeFirstFrame(std::span<const uint8_t> picture, const Palette& palette);

// An animation of pictures[i] shown with palettes[i] (both lists of the same, non-zero length),
// with the ring frame that turns the last picture back into the first.
Animation EncodeAnimation(const std::vector<Picture>& pictures,
                          const std::vector<Palette>& palettes, uint16_t speed);

}  // namespace fli_writer
