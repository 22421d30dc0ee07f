// The FLC side of the writer: the 128-byte FLC header (any width and height, speed in
// milliseconds, the offsets of frames 1 and 2), a prefix record before frame 1, the chunk kinds
// only FLC has (8-bit palette packets, word delta, thumbnail), and encoders from whole pictures of
// any size. Frame records and chunks are the FLI writer's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/fli_writer/chunk_builders.h"
#include "tools/fli_writer/fli_records.h"
#include "tools/fli_writer/picture_encoders.h"

namespace fli_writer {

inline constexpr uint16_t kFlcMagic = 0xAF12;
inline constexpr uint16_t kPrefixTypeMark = 0xF100;
inline constexpr uint16_t kChunkPalette256 = 4;
inline constexpr uint16_t kChunkWordDelta = 7;
inline constexpr uint16_t kChunkThumbnail = 18;

struct FlcHeader {
  std::optional<uint16_t> frame_count;  // default: the frame records less the ring frame
  uint32_t speed_ms = 70;
  uint16_t magic = kFlcMagic;
  uint16_t width = kWidth;
  uint16_t height = kHeight;
  uint16_t depth = 8;
  uint16_t flags = 3;
  bool zero_frame_offsets = false;  // leave the offsets of frames 1 and 2 at 0, as some writers do
};

struct FlcAnimation {
  FlcHeader header;
  std::optional<Frame> prefix;  // written before frame 1 with the prefix type mark
  std::vector<Frame> frames;    // frames 1 to N, then the ring frame
  Bytes trailing;
};

Bytes EncodeFlcFile(const FlcAnimation& animation);
// The 128-byte FLC header, with the frame count, the file's size and the offsets of frames 1
// and 2 as given (the header's own values are not looked at for those).
Bytes EncodeFlcHeader(const FlcHeader& header, uint16_t frame_count, uint32_t file_size,
                      uint32_t frame_one_at, uint32_t frame_two_at);

// 8-bit palette packets (kind 4): laid out as PaletteChunk, components 0 to 255.
Chunk Palette256Chunk(const std::vector<PalettePacket>& packets);

// Word delta (kind 7): for each line with packets, the lines skipped before it, the last pixel of
// an odd-width line, then packets of a column skip and a signed count: positive, that many
// 2-pixel words follow; negative, one word repeated -count times.
struct WordDeltaPacket {
  uint8_t skip = 0;
  int8_t count = 0;
  Bytes data;
};
struct WordDeltaLine {
  uint16_t skipped_before = 0;
  std::optional<uint8_t> last_pixel;
  std::vector<WordDeltaPacket> packets;
};
Chunk WordDeltaChunk(const std::vector<WordDeltaLine>& lines);

// A thumbnail chunk (kind 18): a small picture that players step over; its bytes are kept as
// given.
Chunk ThumbnailChunk(uint16_t height, uint16_t width, Bytes pixels);

using Palette256 = std::array<Rgb, 256>;  // components 0 to 255

// The word delta from `before` to `after`, pictures of width x height pixels (else
// std::invalid_argument); 0 lines when nothing differs.
Chunk EncodeWordDelta(std::span<const uint8_t> before, std::span<const uint8_t> after, int width,
                      int height);
Chunk EncodeFullPalette256(const Palette256& palette);
std::optional<Chunk> EncodePalette256Change(const Palette256& before, const Palette256& after);

// How a frame's pixels are coded.
enum class FlcCoding { Smallest, WordDelta, LineDelta, ByteRun, Copy, BlackThenWordDelta };

// The frame that turns (before, before_palette) into (after, after_palette): an 8-bit palette
// chunk when the palette changes, then the pixels as `coding` says (Smallest: the shortest of
// word delta, line delta, byte run and copy; nothing when unchanged).
Frame EncodeFlcChange(std::span<const uint8_t> before, const Palette256& before_palette,
                      std::span<const uint8_t> after, const Palette256& after_palette, int width,
                      int height, FlcCoding coding = FlcCoding::Smallest);
// Frame 1: the full palette and the smaller of byte run and copy.
Frame EncodeFlcFirstFrame(std::span<const uint8_t> picture, const Palette256& palette, int width,
                          int height);
// An animation of pictures[i] with palettes[i], frame 1 coded whole, the rest as `coding` says,
// and the ring frame back to frame 1.
FlcAnimation EncodeFlcAnimation(const std::vector<Picture>& pictures,
                                const std::vector<Palette256>& palettes, int width, int height,
                                uint32_t speed_ms, FlcCoding coding = FlcCoding::Smallest);

}  // namespace fli_writer
