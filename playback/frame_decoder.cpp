/*
 * Runs one frame's chunks through a shared walker and chunk decoder, either onto the screen or
 * into scratch memory to learn whether they are whole.
 */
#include "playback/frame_decoder.h"

#include <vector>

#include "platform/machine.h"
#include "playback/chunk_decoders.h"
#include "playback/fli_format.h"

namespace playback {

void DecodeFrame(std::span<const uint8_t> data, uint16_t chunk_count) {
  platform::Machine& pc = platform::Pc();
  const PictureTarget picture{pc.FrameBuffer(), kFliWidth, kFliHeight};
  pc.MaskInterrupts();
  WalkChunks(data, chunk_count, [&](uint16_t type, std::span<const uint8_t> payload) {
    // The 6-bit components go to the DAC as they are, as the VGA's 6-bit DAC takes them.
    return ApplySharedChunk(type, payload, picture, PaletteComponents::AsStored);
  });
  pc.UnmaskInterrupts();
}

bool FrameChunksWhole(std::span<const uint8_t> data, uint16_t chunk_count) {
  // Starts as zeros, not as the picture on screen: only the walk's result counts, so pixels that
  // build on an earlier frame may differ here.
  std::vector<uint8_t> scratch(kFliWidth * kFliHeight);
  const PictureTarget picture{scratch.data(), kFliWidth, kFliHeight};
  return WalkChunks(data, chunk_count, [&](uint16_t type, std::span<const uint8_t> payload) {
    return ApplySharedChunk(type, payload, picture, PaletteComponents::NotWritten);
  });
}

}  // namespace playback
