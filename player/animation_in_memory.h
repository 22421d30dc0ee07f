// An animation read whole into memory (these files are small), and where each of its frame
// records lies: what direct play steps, seeks and loops through, and what --info tells about.
// FLI records follow one another by their stated sizes from offset 128; FLC frame records are
// found the same way from frame 1's offset, other records (a prefix) stepped over. The records
// are the header's frame count (0 counting as 1), then the ring frame, which turns the last
// picture back into frame 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "playback/flc_format.h"

namespace player {

enum class AnimationFormat { Fli, Flc };

struct FrameRecord {
  size_t data_at = 0;  // where the chunks start, after the 16-byte record header
  size_t data_size = 0;
  uint16_t chunk_count = 0;
};

struct AnimationInMemory {
  AnimationFormat format = AnimationFormat::Fli;
  int width = 0;
  int height = 0;
  uint16_t header_frames = 0;  // as the header says
  uint32_t frames = 0;         // the frames of one pass: the header's count, at least 1
  uint32_t speed = 0;          // FLI: jiffies; FLC: milliseconds
  playback::FlcHeader flc;     // the whole header of an FLC file
  std::vector<uint8_t> bytes;
  // The frame records read whole, from frame 1 on: `frames` of them and the ring frame when the
  // file is whole; fewer when it is cut short.
  std::vector<FrameRecord> records;
  bool ring_frame = false;
  // The record (frame 1 counting as 1) that the file ends inside; a file that ends right after
  // its last frame lacks only its ring frame and is whole.
  std::optional<uint32_t> cut_short_in_frame;
  // The record whose stated size is below its own header's: the frames end before it.
  std::optional<uint32_t> broken_in_frame;

  std::span<const uint8_t> Data(const FrameRecord& record) const {
    return std::span<const uint8_t>(bytes).subspan(record.data_at, record.data_size);
  }
};

// The animation in `bytes`, or nullopt with the reason in `problem` ("not an FLI or FLC
// animation", an FLC size or depth that is not shown). It may have no whole frame at all.
std::optional<AnimationInMemory> ParseAnimation(std::vector<uint8_t> bytes, std::string& problem);

// The whole of a regular file (never waiting on a FIFO or a device), or of standard input for
// "-"; nullopt with the reason ("No such file or directory", "it is a folder", "not a regular
// file", ...) in `problem`.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& problem);

// Both of the above.
std::optional<AnimationInMemory> ReadAnimation(const std::string& path, std::string& problem);

}  // namespace player
