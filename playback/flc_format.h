// The FLC file's records: the 128-byte file header, the 16-byte records that follow it (frames, and
// a prefix or other records that are stepped over), and the chunk kinds only FLC has. FLC shares
// the 6-byte chunk header and the kinds 11, 12, 13, 15 and 16 with FLI (playback/fli_format.h),
// applied at the file's own width and height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace playback {

inline constexpr uint16_t kFlcMagic = 0xAF12;

inline constexpr uint16_t kRecordPrefix = 0xF100;
inline constexpr uint16_t kRecordFrame = 0xF1FA;

inline constexpr uint16_t ChunkPalette256 = 4;  // palette packets with 8-bit components
inline constexpr uint16_t ChunkWordDelta = 7;   // line packets of 2-pixel words
inline constexpr uint16_t ChunkThumbnail = 18;  // a small picture for file browsers; not shown

inline constexpr int kFlcMaxSide = 4096;

struct FlcHeader {
  static constexpr size_t kBytes = 128;
  static constexpr uint32_t kDefaultFrameOneOffset = 128;
  uint16_t Magic = 0;
  uint16_t FrameCount = 0;  // frames, the ring frame not counted
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint16_t Depth = 0;
  uint32_t SpeedMs = 0;  // milliseconds from one frame to the next
  uint32_t FrameOneOffset = 0;
  uint32_t FrameTwoOffset = 0;  // 0: right after frame 1's record

  static FlcHeader FromBytes(std::span<const uint8_t, kBytes> bytes);
  // Frame 1's offset, 128 when the header leaves it 0.
  uint32_t FirstFrameAt() const {
    return FrameOneOffset != 0 ? FrameOneOffset : kDefaultFrameOneOffset;
  }
  // Why the file cannot be shown (a size of 0 or above 4,096 x 4,096, a depth other than 8), or
  // nullopt.
  std::optional<std::string> Refusal() const;
};

// A record after the file header: a frame (kRecordFrame) or anything else, stepped over by Size.
struct FlcRecordHeader {
  static constexpr size_t kBytes = 16;
  uint32_t Size = 0;  // the whole record, these 16 bytes included
  uint16_t Type = 0;
  uint16_t ChunkCount = 0;

  static FlcRecordHeader FromBytes(std::span<const uint8_t, kBytes> bytes);
};

}  // namespace playback
