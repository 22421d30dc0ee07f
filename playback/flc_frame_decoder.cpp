#include "playback/flc_frame_decoder.h"

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "playback/flc_format.h"
#include "playback/fli_format.h"

namespace playback {
namespace {

// The top two bits of a word that opens a line of the word delta.
constexpr uint16_t kOpcodeMask = 0xC000;
constexpr uint16_t kOpcodeSkipLines = 0xC000;
constexpr uint16_t kOpcodeLastPixel = 0x8000;
constexpr uint16_t kOpcodePacketCount = 0x0000;

// `measure_only`: no palette written (the picture is then a scratch one).
PayloadBytes ApplyChunk(uint16_t type, std::span<const uint8_t> payload,
                        const PictureTarget& picture, bool measure_only = false) {
  switch (type) {
    case ChunkPalette256:
      return ApplyPalettePackets(payload, measure_only ? PaletteComponents::NotWritten
                                                       : PaletteComponents::AsStored);
    case ChunkWordDelta:
      return ApplyWordDelta(payload, picture);
    case ChunkByteRun:
      return ApplyByteRunToWidth(payload, picture);
    default:
      // The DAC shows 8 bits: the 6-bit components of chunk 11 are widened. A thumbnail or an
      // unknown kind takes nothing, and the walk steps over it by its size.
      return ApplySharedChunk(type, payload, picture,
                              measure_only ? PaletteComponents::NotWritten
                                           : PaletteComponents::SixBitsWidened);
  }
}

}  // namespace

PayloadBytes ApplyWordDelta(std::span<const uint8_t> payload, const PictureTarget& picture) {
  const size_t size = payload.size();
  if (size < 2) return std::nullopt;
  const uint8_t* in = payload.data();
  uint16_t lines = ReadU16(in);
  size_t at = 2;
  size_t y = 0;
  while (lines != 0) {
    // The words before the packet count: line skips, and the last pixel of an odd-width line.
    uint16_t word = 0;
    for (;;) {
      if (size - at < 2) return std::nullopt;
      word = ReadU16(in + at);
      at += 2;
      const uint16_t opcode = word & kOpcodeMask;
      if (opcode == kOpcodePacketCount) break;
      if (opcode == kOpcodeSkipLines) {
        y += static_cast<size_t>(-static_cast<int16_t>(word));
      } else if (opcode == kOpcodeLastPixel) {
        if (y >= picture.height) return std::nullopt;
        picture.pixels[y * picture.width + picture.width - 1] = static_cast<uint8_t>(word & 0xFF);
      } else {
        return std::nullopt;  // 01: no such word
      }
    }
    --lines;
    if (y >= picture.height) return std::nullopt;
    size_t position = y * picture.width;
    for (uint16_t packets = word; packets != 0; --packets) {
      if (size - at < 2) return std::nullopt;
      position += in[at];
      const auto count = static_cast<int8_t>(in[at + 1]);
      at += 2;
      if (count >= 0) {
        const size_t bytes = 2 * static_cast<size_t>(count);
        if (size - at < bytes || !FitsPicture(picture, position, bytes)) return std::nullopt;
        std::memcpy(picture.pixels + position, in + at, bytes);
        at += bytes;
        position += bytes;
      } else {
        const size_t words = static_cast<size_t>(-count);
        if (size - at < 2 || !FitsPicture(picture, position, 2 * words)) return std::nullopt;
        uint8_t* to = picture.pixels + position;
        for (size_t i = 0; i < words; ++i, to += 2) std::memcpy(to, in + at, 2);
        at += 2;
        position += 2 * words;
      }
    }
    ++y;
  }
  return at;
}

void DecodeFlcFrame(std::span<const uint8_t> data, uint16_t chunk_count,
                    const PictureTarget& picture) {
  platform::Machine& pc = platform::Pc();
  pc.MaskInterrupts();
  WalkChunks(data, chunk_count, [&](uint16_t type, std::span<const uint8_t> payload) {
    return ApplyChunk(type, payload, picture);
  });
  pc.UnmaskInterrupts();
}

bool FlcFrameChunksWhole(std::span<const uint8_t> data, uint16_t chunk_count, size_t width,
                         size_t height) {
  std::vector<uint8_t> scratch(width * height);
  const PictureTarget picture{scratch.data(), width, height};
  return WalkChunks(data, chunk_count, [&](uint16_t type, std::span<const uint8_t> payload) {
    return ApplyChunk(type, payload, picture, true);
  });
}

}  // namespace playback
