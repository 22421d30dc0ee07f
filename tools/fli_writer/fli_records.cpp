/*
 * Builds FLI files in memory as byte vectors, from the inside out: chunks go into frame records,
 * frame records into the file body, and the header is made last because it states the length of
 * what follows. A size or count given in a record replaces the computed one in its own field only;
 * the bytes around it stay the same. The disk is not touched until WriteFile.
 */
#include "tools/fli_writer/fli_records.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace fli_writer {

// Low byte first: 0xAF11 is appended as 11 AF. PutU32 puts the low half first as well, so
// 0x00012345 becomes 45 23 01 00.
void PutU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(value >> 16));
}

// Pad already present counts too: a payload of 3 makes 6 + 3 = 9, and one zero makes it 10. A
// stated_size is left as it is.
Chunk PaddedToEven(Chunk chunk) {
  if (chunk.TrueSize() % 2 != 0) chunk.pad.push_back(0);
  return chunk;
}

Chunk WithStatedSize(Chunk chunk, uint32_t size) {
  chunk.stated_size = size;
  return chunk;
}

Frame FrameOf(std::vector<Chunk> chunks) {
  Frame frame;
  frame.chunks = std::move(chunks);
  return frame;
}

Bytes EncodeChunk(const Chunk& chunk) {
  Bytes out;
  out.reserve(chunk.TrueSize());
  PutU32(out, chunk.stated_size.value_or(chunk.TrueSize()));
  PutU16(out, chunk.type);
  out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
  out.insert(out.end(), chunk.pad.begin(), chunk.pad.end());
  return out;
}

Bytes EncodeFrame(const Frame& frame) {
  Bytes data;
  for (const Chunk& chunk : frame.chunks) {
    Bytes encoded = EncodeChunk(chunk);
    data.insert(data.end(), encoded.begin(), encoded.end());
  }
  data.insert(data.end(), frame.trailing.begin(), frame.trailing.end());

  Bytes out;
  out.reserve(16 + data.size());
  PutU32(out, frame.stated_size.value_or(static_cast<uint32_t>(16 + data.size())));
  PutU16(out, frame.type_mark);
  PutU16(out, frame.chunk_count.value_or(static_cast<uint16_t>(frame.chunks.size())));
  // The fields above take 8 bytes; this zeroes the 8 reserved ones and has to come before the
  // frame data is appended.
  out.resize(16, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes EncodeHeader(const Header& header, uint16_t frame_count, uint32_t file_size) {
  Bytes out;
  out.reserve(128);
  PutU32(out, file_size);
  PutU16(out, header.magic);
  PutU16(out, frame_count);
  PutU16(out, header.width);
  PutU16(out, header.height);
  PutU16(out, header.depth);
  PutU16(out, header.flags);
  PutU16(out, header.speed);
  out.resize(128, 0);
  return out;
}

Bytes EncodeFile(const Animation& animation) {
  Bytes records;
  for (const Frame& frame : animation.frames) {
    Bytes encoded = EncodeFrame(frame);
    records.insert(records.end(), encoded.begin(), encoded.end());
  }
  records.insert(records.end(), animation.trailing.begin(), animation.trailing.end());

  const size_t record_count = animation.frames.size();
  // Four records, the ring frame among them, are stated as 3 frames; an empty list gives 0 instead
  // of wrapping below zero.
  const uint16_t frame_count = animation.header.frame_count.value_or(
      static_cast<uint16_t>(record_count > 0 ? record_count - 1 : 0));
  const uint32_t file_size =
      animation.header.file_size.value_or(static_cast<uint32_t>(128 + records.size()));
  Bytes out = EncodeHeader(animation.header, frame_count, file_size);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only at that point is still caught by the
  // check below.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace fli_writer
