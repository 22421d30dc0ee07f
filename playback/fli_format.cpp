/*
 * Picks header fields out of FLI bytes at fixed offsets and checks none of their values.
 */
#include "playback/fli_format.h"

namespace playback {

FliHeader FliHeader::FromBytes(std::span<const uint8_t, kBytes> bytes) {
  FliHeader header;
  header.Magic = ReadU16(bytes.data() + 4);
  header.FrameCount = ReadU16(bytes.data() + 6);
  header.Speed = ReadU16(bytes.data() + 16);
  return header;
}

FliFrameHeader FliFrameHeader::FromBytes(std::span<const uint8_t, kBytes> bytes) {
  FliFrameHeader header;
  header.Size = ReadU32(bytes.data());
  header.ChunkCount = ReadU16(bytes.data() + 6);
  return header;
}

// Bytes 06 00 00 00 0D 00 give Size 6 and Type 13, a black chunk without payload.
FliChunkHeader FliChunkHeader::FromBytes(std::span<const uint8_t, kBytes> bytes) {
  FliChunkHeader header;
  header.Size = ReadU32(bytes.data());
  header.Type = ReadU16(bytes.data() + 4);
  return header;
}

}  // namespace playback
