// The exact packet choice against a search of every packet sequence, on tiny lines with tiny
// limits (so that every limit is met), and the chosen packets applied as a reader applies them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "tools/img2fli/line_packets.h"

namespace img2fli {
namespace {

using Line = std::vector<uint8_t>;

bool UnitsEqual(const Line& row, int a, int b, int unit) {
  return std::equal(row.begin() + a, row.begin() + a + unit, row.begin() + b);
}

// The cheapest sequence of delta packets from `position` on: every skip, literal, run and
// skip-only packet tried, with no shortcut but the bound.
int SearchDelta(const Line& before, const Line& after, const DeltaLimits& limits, int position,
                int spent, int best) {
  const int width = static_cast<int>(after.size());
  if (spent >= best) return best;
  bool rest_unchanged = true;
  for (int x = position; x < width; ++x) rest_unchanged = rest_unchanged && before[x] == after[x];
  if (rest_unchanged) return spent;
  for (int skip = 0; skip <= limits.max_skip && position + skip <= width; ++skip) {
    if (skip > 0 && before[position + skip - 1] != after[position + skip - 1]) break;
    const int start = position + skip;
    if (skip > 0) {
      best = SearchDelta(before, after, limits, start, spent + limits.header_bytes, best);
    }
    for (int units = 1; start + units * limits.unit <= width; ++units) {
      const int end = start + units * limits.unit;
      if (units <= limits.max_literal) {
        best = SearchDelta(before, after, limits, end,
                           spent + limits.header_bytes + units * limits.unit, best);
      }
      bool same = units <= limits.max_run;
      for (int u = start; same && u < end; u += limits.unit) {
        same = UnitsEqual(after, u, start, limits.unit);
      }
      if (same) {
        best = SearchDelta(before, after, limits, end, spent + limits.header_bytes + limits.unit,
                           best);
      }
    }
  }
  return best;
}

int SearchByteRun(const Line& row, const ByteRunLimits& limits, int position, int spent,
                  int best) {
  const int width = static_cast<int>(row.size());
  if (spent >= best) return best;
  if (position == width) return spent;
  for (int units = 1; position + units <= width; ++units) {
    if (units <= limits.max_literal) {
      best = SearchByteRun(row, limits, position + units, spent + 1 + units, best);
    }
    if (units <= limits.max_run && row[position + units - 1] == row[position] &&
        std::all_of(row.begin() + position, row.begin() + position + units,
                    [&](uint8_t pixel) { return pixel == row[position]; })) {
      best = SearchByteRun(row, limits, position + units, spent + 2, best);
    }
  }
  return best;
}

// What a reader makes of the packets, and checks of each packet against the limits.
Line ApplyDelta(Line picture, const Line& after, const std::vector<LinePacket>& packets,
                const DeltaLimits& limits, int& bytes) {
  int position = 0;
  bytes = 0;
  EXPECT_LE(static_cast<int>(packets.size()), limits.max_packets);
  for (const LinePacket& packet : packets) {
    EXPECT_LE(packet.skip, limits.max_skip);
    position += packet.skip;
    EXPECT_EQ(packet.start, position);
    EXPECT_LE(packet.units, packet.run ? limits.max_run : limits.max_literal);
    for (int u = 0; u < packet.units; ++u) {
      for (int b = 0; b < limits.unit; ++b) {
        const int from = packet.run ? packet.start + b : position + b;
        picture.at(static_cast<size_t>(position + b)) = after.at(static_cast<size_t>(from));
      }
      position += limits.unit;
    }
    bytes += limits.header_bytes + (packet.run ? limits.unit : packet.units * limits.unit);
  }
  return picture;
}

Line RandomLine(std::mt19937& random, int width, int colours) {
  Line line(static_cast<size_t>(width));
  for (uint8_t& pixel : line) pixel = static_cast<uint8_t>(random() % colours);
  return line;
}

TEST(LinePackets, DeltaLinesTakeTheFewestBytesOfAnySequence) {
  const DeltaLimits tiny_line{.unit = 1, .max_skip = 2, .max_literal = 3, .max_run = 3,
                              .header_bytes = 2, .max_packets = 100};
  const DeltaLimits tiny_word{.unit = 2, .max_skip = 3, .max_literal = 2, .max_run = 2,
                              .header_bytes = 2, .max_packets = 100};
  std::mt19937 random(21);
  for (const DeltaLimits& limits : {tiny_line, tiny_word, kLineDelta, kWordDelta}) {
    for (int trial = 0; trial < 1500; ++trial) {
      const int width = 1 + static_cast<int>(random() % 9);
      const Line before = RandomLine(random, width, 2);
      Line after = before;
      // Some pixels changed, often in runs of one value.
      for (uint8_t& pixel : after) {
        if (random() % 3 == 0) pixel = static_cast<uint8_t>(random() % 3);
      }
      std::vector<LinePacket> packets;
      const std::optional<int> bytes = CodeDeltaLine(before, after, limits, &packets);
      const int searched = SearchDelta(before, after, limits, 0, 0, 1 << 20);
      if (searched == 1 << 20) {
        EXPECT_FALSE(bytes) << "width " << width;  // an odd pixel no word can reach
        continue;
      }
      ASSERT_TRUE(bytes) << "width " << width;
      EXPECT_EQ(*bytes, searched) << "width " << width << " unit " << limits.unit;
      int applied_bytes = 0;
      EXPECT_EQ(ApplyDelta(before, after, packets, limits, applied_bytes), after);
      EXPECT_EQ(applied_bytes, *bytes);
    }
  }
}

TEST(LinePackets, ByteRunLinesTakeTheFewestBytesOfAnySequence) {
  const ByteRunLimits tiny{.max_literal = 3, .max_run = 2, .max_packets = 100};
  std::mt19937 random(15);
  for (const ByteRunLimits& limits : {tiny, kFliByteRun}) {
    for (int trial = 0; trial < 1500; ++trial) {
      const Line row = RandomLine(random, 1 + static_cast<int>(random() % 9), 2 + trial % 2);
      std::vector<LinePacket> packets;
      const std::optional<int> bytes = CodeByteRunLine(row, limits, &packets);
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*bytes, SearchByteRun(row, limits, 0, 0, 1 << 20));
      Line decoded;
      int coded_bytes = 0;
      for (const LinePacket& packet : packets) {
        EXPECT_LE(packet.units, packet.run ? limits.max_run : limits.max_literal);
        for (int u = 0; u < packet.units; ++u) {
          decoded.push_back(row[static_cast<size_t>(packet.run ? packet.start : packet.start + u)]);
        }
        coded_bytes += packet.run ? 2 : 1 + packet.units;
      }
      EXPECT_EQ(decoded, row);
      EXPECT_EQ(coded_bytes, *bytes);
    }
  }
}

// Wide lines: skips longer than a skip byte, runs and literals longer than a packet holds.
TEST(LinePackets, LongSkipsRunsAndLiteralsAreSplitAtTheFormatsLimits) {
  Line before(4096, 7);
  Line after = before;
  std::fill(after.begin() + 1000, after.begin() + 1300, 9);  // a run of 300
  std::mt19937 random(3);
  for (int x = 3000; x < 3400; ++x) after[x] = static_cast<uint8_t>(random());  // 400 literals
  after[4095] = 1;
  for (const DeltaLimits& limits : {kLineDelta, kWordDelta}) {
    std::vector<LinePacket> packets;
    const std::optional<int> bytes = CodeDeltaLine(before, after, limits, &packets);
    ASSERT_TRUE(bytes);
    int applied_bytes = 0;
    EXPECT_EQ(ApplyDelta(before, after, packets, limits, applied_bytes), after);
    EXPECT_EQ(applied_bytes, *bytes);
  }
  // Pairs of pixels: 2,048 runs, which an FLC's line may hold (it fills to its width), and an
  // FLI's not.
  Line pairs(4096);
  for (size_t x = 0; x < pairs.size(); ++x) pairs[x] = static_cast<uint8_t>(x / 2);
  std::vector<LinePacket> packets;
  ASSERT_TRUE(CodeByteRunLine(pairs, kFlcByteRun, &packets));
  EXPECT_EQ(packets.size(), 2048u);
  EXPECT_FALSE(CodeByteRunLine(pairs, kFliByteRun, nullptr));
  EXPECT_EQ(CodeDeltaLine(before, before, kLineDelta, &packets), 0);
  EXPECT_TRUE(packets.empty());
}

// The fewest bytes for a change every 9 pixels of a 4,096-pixel line take 455 packets: more than
// a line delta's count holds (the frame then takes another chunk), not more than a word delta's.
TEST(LinePackets, ALineWhoseFewestBytesNeedMorePacketsThanItsCountHoldsHasNoLineDelta) {
  Line before(4096, 0);
  Line after = before;
  for (size_t x = 0; x < after.size(); x += 9) after[x] = 1;
  EXPECT_FALSE(CodeDeltaLine(before, after, kLineDelta, nullptr));
  EXPECT_TRUE(CodeDeltaLine(before, after, kWordDelta, nullptr));
}

}  // namespace
}  // namespace img2fli
