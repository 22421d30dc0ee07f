// The fewest bytes for one line of a picture: an exact choice of packets (skips, runs and
// literals) by dynamic programming over the line's positions, for the line delta (FLI and FLC),
// the word delta (FLC) and the byte run (both). The limits are parameters so that tests can check
// the choice against a search of every packet sequence on tiny lines with tiny limits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace img2fli {

// One packet of a line: `skip` bytes stepped over from where the packet before ended, then
// `units` units from `start` (a unit is a pixel, or a 2-pixel word in the word delta), written
// as they are (a literal) or as the first unit repeated (a run). A literal of 0 units only moves
// the position, for skips longer than a packet's skip byte holds.
struct LinePacket {
  int skip = 0;
  int start = 0;
  int units = 0;
  bool run = false;
};

// A delta line: packets write only where the pictures differ or where writing the new value
// again costs less than stepping over it. A packet costs header_bytes, then unit bytes per
// literal unit, or one unit for a run.
struct DeltaLimits {
  int unit = 1;           // bytes a unit
  int max_skip = 255;     // bytes one packet's skip steps over
  int max_literal = 127;  // units in a literal
  int max_run = 128;      // units in a run
  int header_bytes = 2;   // skip and count
  int max_packets = 255;  // packets a line may hold
};
inline constexpr DeltaLimits kLineDelta{};
inline constexpr DeltaLimits kWordDelta{.unit = 2, .max_packets = 0x3FFF};

// A byte-run line: every pixel written, by runs (2 bytes) or literals (1 byte and the pixels).
struct ByteRunLimits {
  int max_literal = 128;
  int max_run = 127;
  int max_packets = 255;  // an FLI reader counts them; FLC readers fill the line instead
};
inline constexpr ByteRunLimits kFliByteRun{};
inline constexpr ByteRunLimits kFlcByteRun{.max_packets = 1 << 30};

// The bytes of the line's packets (headers and data, not the line's own header), and the packets
// in `packets` when it is given; nullopt when no choice fits max_packets. A line that does not
// change takes 0 bytes and no packets. Lines are at most 65,535 bytes wide.
std::optional<int> CodeDeltaLine(std::span<const uint8_t> before, std::span<const uint8_t> after,
                                 const DeltaLimits& limits, std::vector<LinePacket>* packets);
std::optional<int> CodeByteRunLine(std::span<const uint8_t> row, const ByteRunLimits& limits,
                                   std::vector<LinePacket>* packets);

}  // namespace img2fli
