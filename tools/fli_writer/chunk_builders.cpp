/*
 * Lays out chunk payloads byte by byte. Each chunk starts from RawChunk, and the builders with
 * packets then append counts and packets in file order. The static packet helpers turn a length
 * into the signed size byte, whose sign tells repeated from literal data and has opposite meanings
 * in line-delta and byte-run packets.
 */
#include "tools/fli_writer/chunk_builders.h"

#include <stdexcept>
#include <utility>

namespace fli_writer {

Chunk RawChunk(uint16_t type, Bytes payload) {
  Chunk chunk;
  chunk.type = type;
  chunk.payload = std::move(payload);
  return chunk;
}

Chunk PaletteChunk(const std::vector<PalettePacket>& packets) {
  if (packets.size() > 0xFFFF) throw std::invalid_argument("too many palette packets");
  Chunk chunk = RawChunk(kChunkPalette, {});
  PutU16(chunk.payload, static_cast<uint16_t>(packets.size()));
  for (const PalettePacket& packet : packets) {
    // An empty packet is refused because its count byte would be 0, which already stands for 256
    // colours.
    if (packet.colours.empty() || packet.colours.size() > 256) {
      throw std::invalid_argument("a palette packet holds 1 to 256 colours");
    }
    chunk.payload.push_back(packet.skip);
    chunk.payload.push_back(static_cast<uint8_t>(packet.colours.size() & 0xFF));
    for (const Rgb& colour : packet.colours) {
      chunk.payload.push_back(colour.red);
      chunk.payload.push_back(colour.green);
      chunk.payload.push_back(colour.blue);
    }
  }
  return chunk;
}

// An empty literal is allowed: it has size 0 and no data, so it only moves the column on by its
// skip.
LineDeltaPacket LineDeltaPacket::Literal(uint8_t skip, Bytes pixels) {
  if (pixels.size() > 127) throw std::invalid_argument("a line-delta literal holds 0 to 127 bytes");
  const auto size = static_cast<int8_t>(pixels.size());
  return LineDeltaPacket{.skip = skip, .size = size, .data = std::move(pixels)};
}

LineDeltaPacket LineDeltaPacket::Fill(uint8_t skip, int count, uint8_t value) {
  // A count of 0 would give size 0, which reads as an empty literal, and the value byte would then
  // be taken for the next packet's skip.
  if (count < 1 || count > 128)
    throw std::invalid_argument("a line-delta fill covers 1 to 128 pixels");
  return LineDeltaPacket{.skip = skip, .size = static_cast<int8_t>(-count), .data = {value}};
}

Chunk LineDeltaChunk(uint16_t first_line, const std::vector<LineDeltaLine>& lines) {
  if (lines.size() > 0xFFFF) throw std::invalid_argument("too many line-delta lines");
  Chunk chunk = RawChunk(kChunkLineDelta, {});
  PutU16(chunk.payload, first_line);
  PutU16(chunk.payload, static_cast<uint16_t>(lines.size()));
  for (const LineDeltaLine& line : lines) {
    // Only the count's low 8 bits fit, as FLC writers store it for lines wider than the VGA's.
    chunk.payload.push_back(static_cast<uint8_t>(line.size() & 0xFF));
    for (const LineDeltaPacket& packet : line) {
      chunk.payload.push_back(packet.skip);
      // The cast keeps the bits of a negative size: a fill of 3 pixels has size -3 and is written
      // as 0xFD.
      chunk.payload.push_back(static_cast<uint8_t>(packet.size));
      chunk.payload.insert(chunk.payload.end(), packet.data.begin(), packet.data.end());
    }
  }
  return chunk;
}

ByteRunPacket ByteRunPacket::Run(int count, uint8_t value) {
  if (count < 0 || count > 127)
    throw std::invalid_argument("a byte-run run covers 0 to 127 pixels");
  return ByteRunPacket{.size = static_cast<int8_t>(count), .data = {value}};
}

ByteRunPacket ByteRunPacket::Literal(Bytes pixels) {
  if (pixels.empty() || pixels.size() > 128) {
    throw std::invalid_argument("a byte-run literal holds 1 to 128 bytes");
  }
  // The length becomes an int before it is negated, as negating an unsigned size would wrap to a
  // huge number. 128 bytes give -128, the lowest value an int8_t holds.
  const auto size = static_cast<int8_t>(-static_cast<int>(pixels.size()));
  return ByteRunPacket{.size = size, .data = std::move(pixels)};
}

// No line count is stored, unlike in LineDeltaChunk, so a reader has to know the height, and a
// line left out shifts those after it up.
Chunk ByteRunChunk(const std::vector<ByteRunLine>& lines) {
  Chunk chunk = RawChunk(kChunkByteRun, {});
  for (const ByteRunLine& line : lines) {
    // Only the count's low 8 bits fit, as FLC writers store it for lines wider than the VGA's.
    chunk.payload.push_back(static_cast<uint8_t>(line.size() & 0xFF));
    for (const ByteRunPacket& packet : line) {
      chunk.payload.push_back(static_cast<uint8_t>(packet.size));
      chunk.payload.insert(chunk.payload.end(), packet.data.begin(), packet.data.end());
    }
  }
  return chunk;
}

// The type alone carries the meaning, so the payload stays empty.
Chunk BlackChunk() { return RawChunk(kChunkBlack, {}); }

Chunk CopyChunk(std::span<const uint8_t> pixels) {
  return RawChunk(kChunkCopy, Bytes(pixels.begin(), pixels.end()));
}

}  // namespace fli_writer
