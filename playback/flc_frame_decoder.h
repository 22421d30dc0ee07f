// Applies the chunks of one FLC frame, already in memory, to a picture of the file's size and to
// the DAC palette of Pc() (which shows 8-bit components), with interrupts masked for the frame. The
// chunks shared with FLI, the walk from chunk to chunk and what a frame that breaks a limit leaves
// behind are as in playback/chunk_decoders.h; 6-bit palette packets (kind 11) are widened to 8
// bits, 8-bit ones (kind 4) reach the DAC as stored, byte runs (kind 15) fill each line to the
// width whatever its packet count says, and thumbnails and unknown kinds are stepped over by their
// sizes.
#pragma once

#include <cstdint>
#include <span>

#include "playback/chunk_decoders.h"

namespace playback {

void DecodeFlcFrame(std::span<const uint8_t> data, uint16_t chunk_count,
                    const PictureTarget& picture);

// Whether `data` holds `chunk_count` chunks, each whole as DecodeFlcFrame measures them for a
// picture of `width` x `height`; nothing of the machine is touched (FrameChunksWhole for FLC).
bool FlcFrameChunksWhole(std::span<const uint8_t> data, uint16_t chunk_count, size_t width,
                         size_t height);

// The word delta alone (kind 7), for tests and the decoder's benchmark.
PayloadBytes ApplyWordDelta(std::span<const uint8_t> payload, const PictureTarget& picture);

}  // namespace playback
