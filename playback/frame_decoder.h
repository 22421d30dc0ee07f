// Applies the chunks of one frame, already in memory, straight to the VGA frame buffer and the DAC
// palette of Pc(), with interrupts masked for the whole frame.
//
// Where the next chunk starts: after a chunk's payload, at the chunk's start plus its stated size
// when that size covers at least the header and the payload and stays inside the frame data (so
// chunks rounded up to an even size, and chunks of unknown types, are stepped over whole);
// otherwise right where the payload ended.
//
// Frames that break the format's limits: the decoder stops at the first packet that would read
// past the frame data or write past pixel 63,999 and drops the rest of the frame; what came before
// stays on the screen.
#pragma once

#include <cstdint>
#include <span>

namespace playback {

void DecodeFrame(std::span<const uint8_t> data, uint16_t chunk_count);

// Whether `data` holds `chunk_count` chunks, each whole as DecodeFrame measures it; nothing of
// the machine is touched. For a frame record that the file ends inside: when only its padding is
// missing, it is shown as any whole frame.
bool FrameChunksWhole(std::span<const uint8_t> data, uint16_t chunk_count);

}  // namespace playback
