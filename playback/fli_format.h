// The FLI file's records as the player reads them: the 128-byte file header, the 16-byte frame
// header and the 6-byte chunk header, taken from little-endian bytes field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace playback {

inline constexpr uint16_t kFliMagic = 0xAF11;

inline constexpr uint16_t ChunkPalette = 11;
inline constexpr uint16_t ChunkLineDelta = 12;
inline constexpr uint16_t ChunkBlack = 13;
inline constexpr uint16_t ChunkByteRun = 15;
inline constexpr uint16_t ChunkCopy = 16;

inline constexpr int kFliWidth = 320;
inline constexpr int kFliHeight = 200;
inline constexpr size_t kFliPixels = 64000;

// The player's frame data buffer; a frame's data must fit it.
inline constexpr size_t kFrameBufferBytes = 65528;

// Only the fields the player uses are kept; the rest of the 128 bytes is not read.
struct FliHeader {
  static constexpr size_t kBytes = 128;
  uint16_t Magic = 0;
  uint16_t FrameCount = 0;  // frames, the ring frame not counted
  uint16_t Speed = 0;       // jiffies of 1/70 s from one frame to the next

  static FliHeader FromBytes(std::span<const uint8_t, kBytes> bytes);
};

struct FliFrameHeader {
  static constexpr size_t kBytes = 16;
  uint32_t Size = 0;  // the whole record, these 16 bytes included
  uint16_t ChunkCount = 0;

  static FliFrameHeader FromBytes(std::span<const uint8_t, kBytes> bytes);
};

struct FliChunkHeader {
  static constexpr size_t kBytes = 6;
  uint32_t Size = 0;  // header and payload, as the file states it
  uint16_t Type = 0;

  static FliChunkHeader FromBytes(std::span<const uint8_t, kBytes> bytes);
};

inline uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(ReadU16(at)) | (static_cast<uint32_t>(ReadU16(at + 2)) << 16);
}

}  // namespace playback
