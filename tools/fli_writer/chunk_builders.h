// Builders for the five chunk types and for chunks of any other type. Each builder writes its
// packets exactly as given; the packet helpers check only what the packet's own bytes can express
// (a literal of at most 127 bytes and so on) and throw std::invalid_argument otherwise. Malformed
// payloads are made with RawChunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/fli_writer/fli_records.h"

namespace fli_writer {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Palette packet: skip, count (written as colours.size() mod 256, so 256 colours give count 0),
// then the colours as they stand (values above 63 included).
struct PalettePacket {
  uint8_t skip = 0;
  std::vector<Rgb> colours;  // 1 to 256
};
Chunk PaletteChunk(const std::vector<PalettePacket>& packets);

// Line-delta packet: skip, signed size, data. Positive size: that many literal bytes; negative:
// one byte repeated -size times.
struct LineDeltaPacket {
  uint8_t skip = 0;
  int8_t size = 0;
  Bytes data;

  static LineDeltaPacket Literal(uint8_t skip, Bytes pixels);           // 0 to 127 pixels
  static LineDeltaPacket Fill(uint8_t skip, int count, uint8_t value);  // 1 to 128 pixels
};
using LineDeltaLine = std::vector<LineDeltaPacket>;  // at most 255 packets
Chunk LineDeltaChunk(uint16_t first_line, const std::vector<LineDeltaLine>& lines);

// Byte-run packet: signed size, data. Positive size: one byte repeated size times; negative:
// -size literal bytes.
struct ByteRunPacket {
  int8_t size = 0;
  Bytes data;

  static ByteRunPacket Run(int count, uint8_t value);  // 0 to 127 pixels
  static ByteRunPacket Literal(Bytes pixels);          // 1 to 128 pixels
};
// More than 255 packets (the encoders write them only on lines wider than 320 pixels) are counted
// by the low 8 bits, as FLC writers count them.
using ByteRunLine = std::vector<ByteRunPacket>;
// Normally 200 lines; any number is written as given.
Chunk ByteRunChunk(const std::vector<ByteRunLine>& lines);

Chunk BlackChunk();
Chunk CopyChunk(std::span<const uint8_t> pixels);  // normally 64,000 bytes
Chunk RawChunk(uint16_t type, Bytes payload);

}  // namespace fli_writer
