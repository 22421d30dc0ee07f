/*
 * Turns the raw bytes of an FLC file header and record header into fields, and decides from the
 * header's size and depth whether the pictures can be shown.
 */
#include "playback/flc_format.h"

#include "playback/fli_format.h"

namespace playback {

// Nothing is checked here: the caller compares Magic and then asks Refusal().
FlcHeader FlcHeader::FromBytes(std::span<const uint8_t, kBytes> bytes) {
  FlcHeader header;
  header.Magic = ReadU16(bytes.data() + 4);
  header.FrameCount = ReadU16(bytes.data() + 6);
  header.Width = ReadU16(bytes.data() + 8);
  header.Height = ReadU16(bytes.data() + 10);
  header.Depth = ReadU16(bytes.data() + 12);
  header.SpeedMs = ReadU32(bytes.data() + 16);
  header.FrameOneOffset = ReadU32(bytes.data() + 80);
  header.FrameTwoOffset = ReadU32(bytes.data() + 84);
  return header;
}

std::optional<std::string> FlcHeader::Refusal() const {
  // The size is tested first, so a file wrong in both ways is refused for its size; a side of 4096
  // passes, 4097 does not.
  if (Width == 0 || Height == 0 || Width > kFlcMaxSide || Height > kFlcMaxSide) {
    return "its pictures are " + std::to_string(Width) + " x " + std::to_string(Height) +
           " pixels; 1 x 1 to 4096 x 4096 are shown";
  }
  // Many writers leave the depth 0; only a stated depth other than 8 bits is refused.
  if (Depth != 8 && Depth != 0) {
    return "its pixels are " + std::to_string(Depth) + " bits deep; 8 are shown";
  }
  return std::nullopt;
}

FlcRecordHeader FlcRecordHeader::FromBytes(std::span<const uint8_t, kBytes> bytes) {
  FlcRecordHeader header;
  header.Size = ReadU32(bytes.data());
  header.Type = ReadU16(bytes.data() + 4);
  header.ChunkCount = ReadU16(bytes.data() + 6);
  return header;
}

}  // namespace playback
