#include "playback/frame_decoder.h"

#include "platform/machine.h"
#include "playback/chunk_decoders.h"
#include "playback/fli_format.h"

namespace playback {
namespace {

PayloadBytes ApplyChunk(uint16_t type, std::span<const uint8_t> payload,
                        const PictureTarget& picture) {
  switch (type) {
    case ChunkPalette:
      return ApplyPalettePackets(payload, PaletteComponents::AsStored);
    case ChunkLineDelta:
      return ApplyLineDelta(payload, picture);
    case ChunkBlack:
      return ApplyBlack(picture);
    case ChunkByteRun:
      return ApplyByteRun(payload, picture);
    case ChunkCopy:
      return ApplyCopy(payload, picture);
    default:
      return 0;  // no payload of its own as far as the decoder knows
  }
}

}  // namespace

void DecodeFrame(std::span<const uint8_t> data, uint16_t chunk_count) {
  platform::Machine& pc = platform::Pc();
  const PictureTarget picture{pc.FrameBuffer(), kFliWidth, kFliHeight};
  pc.MaskInterrupts();
  WalkChunks(data, chunk_count, [&](uint16_t type, std::span<const uint8_t> payload) {
    return ApplyChunk(type, payload, picture);
  });
  pc.UnmaskInterrupts();
}

}  // namespace playback
