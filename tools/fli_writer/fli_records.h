// The FLI writer's records: a file header, frame records and chunks, written to little-endian
// bytes exactly as described, including values that a well-made file would never hold (a wrong
// magic, a frame count or size that disagrees with the data, chunk sizes rounded up or plain
// wrong). Tests build their fixtures from these; the project's own animations are made with them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace fli_writer {

using Bytes = std::vector<uint8_t>;

inline constexpr uint16_t kFliMagic = 0xAF11;
inline constexpr uint16_t kFrameTypeMark = 0xF1FA;
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kPixels = kWidth * kHeight;

inline constexpr uint16_t kChunkPalette = 11;
inline constexpr uint16_t kChunkLineDelta = 12;
inline constexpr uint16_t kChunkBlack = 13;
inline constexpr uint16_t kChunkByteRun = 15;
inline constexpr uint16_t kChunkCopy = 16;

// One chunk: a 6-byte header (32-bit size, 16-bit type) and its payload. The size field normally
// counts header, payload and pad; `stated_size` writes any other value without changing a byte.
struct Chunk {
  uint16_t type = 0;
  Bytes payload;
  Bytes pad;                            // bytes after the payload, counted in the size
  std::optional<uint32_t> stated_size;  // written instead of the true size

  uint32_t TrueSize() const { return static_cast<uint32_t>(6 + payload.size() + pad.size()); }
};

// A copy of `chunk` rounded up to an even size with one zero byte, as many writers do.
Chunk PaddedToEven(Chunk chunk);
// A copy of `chunk` whose size field says `size`, whatever the bytes.
Chunk WithStatedSize(Chunk chunk, uint32_t size);

// One frame record: a 16-byte header (32-bit size, type mark, chunk count, 8 reserved bytes) and
// the frame data (the chunks, then `trailing`).
struct Frame {
  std::vector<Chunk> chunks;
  uint16_t type_mark = kFrameTypeMark;
  std::optional<uint16_t> chunk_count;  // written instead of chunks.size()
  std::optional<uint32_t> stated_size;  // written instead of 16 + the frame data's length
  Bytes trailing;                       // bytes after the last chunk, inside the frame data
};

// A frame of these chunks, everything else as a well-made file has it.
Frame FrameOf(std::vector<Chunk> chunks);

// The 128-byte file header.
struct Header {
  std::optional<uint16_t> frame_count;  // default: the records less the ring frame
  uint16_t speed = 5;                   // jiffies of 1/70 s
  uint16_t magic = kFliMagic;
  uint16_t width = kWidth;
  uint16_t height = kHeight;
  uint16_t depth = 8;
  uint16_t flags = 3;
  std::optional<uint32_t> file_size;  // default: the file's true length
};

// A whole file: header, frame records (frames 1 to N, then the ring frame), trailing bytes.
struct Animation {
  Header header;
  std::vector<Frame> frames;
  Bytes trailing;
};

Bytes EncodeChunk(const Chunk& chunk);
Bytes EncodeFrame(const Frame& frame);
Bytes EncodeHeader(const Header& header, uint16_t frame_count, uint32_t file_size);
Bytes EncodeFile(const Animation& animation);

// Writes `bytes` to `path`, replacing the file; throws std::runtime_error when it cannot.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// Little-endian appends, for builders of payloads.
void PutU16(Bytes& out, uint16_t value);
void PutU32(Bytes& out, uint32_t value);

}  // namespace fli_writer
