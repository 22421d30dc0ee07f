/*
 * Reads just the fixed-size start of an animation file, tells FLI from FLC by the magic number in
 * it, and hands back the speed and frame count from that kind's header.
 */
#include "tools/fli2png/header_facts.h"

#include <array>
#include <fstream>

#include "playback/flc_format.h"
#include "playback/fli_format.h"

namespace fli2png {

std::optional<HeaderFacts> ReadHeaderFacts(const std::string& file) {
  std::array<uint8_t, playback::FliHeader::kBytes> bytes{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  // The magic follows the first four bytes in both kinds, so it can be read before either header
  // is decoded.
  const uint16_t magic = playback::ReadU16(bytes.data() + 4);
  if (magic == playback::kFliMagic) {
    const playback::FliHeader header = playback::FliHeader::FromBytes(bytes);
    return HeaderFacts{false, header.Speed, header.FrameCount};
  }
  if (magic == playback::kFlcMagic) {
    const playback::FlcHeader header = playback::FlcHeader::FromBytes(bytes);
    return HeaderFacts{true, header.SpeedMs, header.FrameCount};
  }
  return std::nullopt;
}

}  // namespace fli2png
