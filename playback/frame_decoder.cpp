#include "playback/frame_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/machine.h"
#include "playback/fli_format.h"

namespace playback {
namespace {

constexpr size_t kRowBytes = kFliWidth;

// Each chunk decoder returns the bytes its payload took, or nullopt when the payload breaks a
// limit; the frame is then dropped from that packet on.
using PayloadBytes = std::optional<size_t>;

bool FitsPicture(size_t position, size_t count) {
  return count <= kFliPixels - std::min(position, kFliPixels);
}

PayloadBytes ApplyPalette(std::span<const uint8_t> payload) {
  const size_t size = payload.size();
  if (size < 2) return std::nullopt;
  const uint8_t* in = payload.data();
  uint16_t packets = ReadU16(in);
  size_t at = 2;
  uint8_t index = 0;
  platform::Machine& pc = platform::Pc();
  while (packets != 0) {
    --packets;
    if (size - at < 2) return std::nullopt;
    index = static_cast<uint8_t>(index + in[at]);
    const uint8_t count = in[at + 1];
    const size_t bytes = (count == 0 ? 256u : count) * 3u;
    if (size - at - 2 < bytes) return std::nullopt;
    pc.Out(platform::kPortDacWriteIndex, index);
    index = static_cast<uint8_t>(index + count);
    const uint8_t* colours = in + at + 2;
    for (size_t i = 0; i < bytes; ++i) pc.Out(platform::kPortDacData, colours[i]);
    at += 2 + bytes;
  }
  return at;
}

PayloadBytes ApplyLineDelta(std::span<const uint8_t> payload, uint8_t* pixels) {
  const size_t size = payload.size();
  if (size < 4) return std::nullopt;
  const uint8_t* in = payload.data();
  uint16_t lines = ReadU16(in + 2);
  size_t line_start = ReadU16(in) * kRowBytes;
  size_t at = 4;
  while (lines != 0) {
    --lines;
    if (at == size) return std::nullopt;
    uint8_t packets = in[at++];
    size_t position = line_start;
    while (packets != 0) {
      --packets;
      if (size - at < 2) return std::nullopt;
      position += in[at];
      const auto packet_size = static_cast<int8_t>(in[at + 1]);
      if (packet_size >= 0) {
        const auto count = static_cast<size_t>(packet_size);
        if (size - at - 2 < count) return std::nullopt;
        if (count != 0) {
          if (!FitsPicture(position, count)) return std::nullopt;
          std::memcpy(pixels + position, in + at + 2, count);
        }
        at += 2 + count;
        position += count;
      } else {
        const auto count = static_cast<size_t>(-packet_size);
        if (size - at < 3) return std::nullopt;
        if (!FitsPicture(position, count)) return std::nullopt;
        std::memset(pixels + position, in[at + 2], count);
        at += 3;
        position += count;
      }
    }
    line_start += kRowBytes;
  }
  return at;
}

PayloadBytes ApplyByteRun(std::span<const uint8_t> payload, uint8_t* pixels) {
  const size_t size = payload.size();
  const uint8_t* in = payload.data();
  size_t at = 0;
  for (size_t line_start = 0; line_start < kFliPixels; line_start += kRowBytes) {
    if (at == size) return std::nullopt;
    uint8_t packets = in[at++];
    size_t position = line_start;
    while (packets != 0) {
      --packets;
      if (at == size) return std::nullopt;
      const auto packet_size = static_cast<int8_t>(in[at]);
      if (packet_size >= 0) {
        const auto count = static_cast<size_t>(packet_size);
        if (size - at < 2) return std::nullopt;
        if (count != 0) {
          if (!FitsPicture(position, count)) return std::nullopt;
          std::memset(pixels + position, in[at + 1], count);
        }
        at += 2;
        position += count;
      } else {
        const auto count = static_cast<size_t>(-packet_size);
        if (size - at - 1 < count) return std::nullopt;
        if (!FitsPicture(position, count)) return std::nullopt;
        std::memcpy(pixels + position, in + at + 1, count);
        at += 1 + count;
        position += count;
      }
    }
  }
  return at;
}

PayloadBytes ApplyCopy(std::span<const uint8_t> payload, uint8_t* pixels) {
  if (payload.size() < kFliPixels) return std::nullopt;
  std::memcpy(pixels, payload.data(), kFliPixels);
  return kFliPixels;
}

PayloadBytes ApplyChunk(uint16_t type, std::span<const uint8_t> payload, uint8_t* pixels) {
  switch (type) {
    case ChunkPalette:
      return ApplyPalette(payload);
    case ChunkLineDelta:
      return ApplyLineDelta(payload, pixels);
    case ChunkBlack:
      std::memset(pixels, 0, kFliPixels);
      return 0;
    case ChunkByteRun:
      return ApplyByteRun(payload, pixels);
    case ChunkCopy:
      return ApplyCopy(payload, pixels);
    default:
      return 0;  // no payload of its own as far as the decoder knows
  }
}

void ApplyChunks(std::span<const uint8_t> data, uint16_t chunk_count) {
  uint8_t* pixels = platform::Pc().FrameBuffer();
  size_t at = 0;
  while (chunk_count != 0) {
    --chunk_count;
    if (data.size() - at < FliChunkHeader::kBytes) return;
    const FliChunkHeader header =
        FliChunkHeader::FromBytes(data.subspan(at).first<FliChunkHeader::kBytes>());
    const PayloadBytes payload =
        ApplyChunk(header.Type, data.subspan(at + FliChunkHeader::kBytes), pixels);
    if (!payload) return;
    const size_t taken = FliChunkHeader::kBytes + *payload;
    const bool size_holds = header.Size >= taken && header.Size <= data.size() - at;
    at += size_holds ? header.Size : taken;
  }
}

}  // namespace

void DecodeFrame(std::span<const uint8_t> data, uint16_t chunk_count) {
  platform::Machine& pc = platform::Pc();
  pc.MaskInterrupts();
  ApplyChunks(data, chunk_count);
  pc.UnmaskInterrupts();
}

}  // namespace playback
