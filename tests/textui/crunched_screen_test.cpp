#include "textui/crunched_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint16_t kUntouched = 0xEEEE;

// A text buffer of its own (the decoder needs no machine), every cell marked untouched.
struct Buffer {
  explicit Buffer(size_t cells = 4000) : bytes(cells * 2, 0xEE) {}
  uint16_t Cell(size_t index) const {
    return static_cast<uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
  }
  void Paint(const std::vector<uint8_t>& stream) { textui::Uncrunch(stream, bytes); }
  size_t CountWritten() const {
    size_t written = 0;
    for (size_t i = 0; i < bytes.size() / 2; ++i) written += Cell(i) != kUntouched;
    return written;
  }
  std::vector<uint8_t> bytes;
};

TEST(UncrunchTest, EmptyStreamWritesNothing) {
  Buffer buffer;
  buffer.Paint({});
  EXPECT_EQ(buffer.CountWritten(), 0u);
}

TEST(UncrunchTest, RunsFillCellsOnAcrossRows) {
  Buffer buffer;
  buffer.Paint({0x0E, 0x1A, 0x00, 'A', 0x19, 0xFF});
  EXPECT_EQ(buffer.Cell(0), 0x0E41);
  // 256 blanks from cell 1: rows 0 to 2 and the first 17 cells of row 3.
  for (size_t i = 1; i <= 256; ++i) ASSERT_EQ(buffer.Cell(i), 0x0E20) << i;
  EXPECT_EQ(buffer.Cell(257), kUntouched);
  EXPECT_EQ(buffer.CountWritten(), 257u);
}

TEST(UncrunchTest, LineCodeMovesFromTheLineStartNotFromAnOverrun) {
  Buffer buffer;
  std::vector<uint8_t> stream(85, 'x');
  stream.push_back(0x18);
  stream.push_back('A');
  buffer.Paint(stream);
  EXPECT_EQ(buffer.Cell(79), 0x0078);  // black on black: the attribute starts at 00h
  EXPECT_EQ(buffer.Cell(80), 0x0041);  // over the 81st character
  EXPECT_EQ(buffer.Cell(84), 0x0078);
  EXPECT_EQ(buffer.Cell(85), kUntouched);
}

TEST(UncrunchTest, AttributeCodes) {
  struct Case {
    std::vector<uint8_t> codes;
    uint8_t attribute;
  };
  const std::vector<Case> cases = {
      {{}, 0x00},
      {{0x1B, 0x0F}, 0x8F},              // the foreground code keeps the blink bit
      {{0x1B, 0x0F, 0x17}, 0xFF},
      {{0x0F, 0x14, 0x03}, 0x43},        // the background code keeps the foreground
      {{0x1B, 0x1B}, 0x00},
      {{0x15, 0x1C, 0x1D, 0x1E, 0x1F}, 0x50},  // 1Ch-1Fh change nothing
  };
  for (const Case& c : cases) {
    Buffer buffer;
    std::vector<uint8_t> stream = c.codes;
    stream.push_back('#');
    buffer.Paint(stream);
    EXPECT_EQ(buffer.Cell(0), (c.attribute << 8) | '#');
    EXPECT_EQ(buffer.CountWritten(), 1u);  // codes take no cell
  }
}

TEST(UncrunchTest, TrailingLineCodesWriteNothing) {
  Buffer buffer;
  buffer.Paint({'a', 0x18, 0x18, 0x18});
  EXPECT_EQ(buffer.CountWritten(), 1u);
}

TEST(UncrunchTest, RunCodeCutOffByTheEndPaintsNothing) {
  for (const std::vector<uint8_t>& stream : std::vector<std::vector<uint8_t>>{
           {'a', 0x19}, {'a', 0x1A}, {'a', 0x1A, 0x05}}) {
    // The stream is a view into a longer array: no byte beyond its length may be used.
    std::vector<uint8_t> backing = stream;
    backing.insert(backing.end(), {0x41, 0x42, 0x43});
    Buffer buffer;
    textui::Uncrunch(std::span(backing).first(stream.size()), buffer.bytes);
    EXPECT_EQ(buffer.Cell(0), 0x0061);
    EXPECT_EQ(buffer.CountWritten(), 1u);
  }
}

TEST(UncrunchTest, CellsPastTheDestinationAreDropped) {
  Buffer buffer(8);
  // Only the first 6 cells belong to the destination; a run of 10 and a later line code stay
  // inside them.
  textui::Uncrunch(std::vector<uint8_t>{0x1A, 0x09, 'z', 0x18, 0x18, 'q'},
                   std::span(buffer.bytes).first(12));
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(buffer.Cell(i), 0x007A);
  EXPECT_EQ(buffer.Cell(6), kUntouched);
  EXPECT_EQ(buffer.Cell(7), kUntouched);
}

}  // namespace
