// DecodeFrame on the headless PC: what each chunk type does to the frame buffer and the DAC, where
// each chunk ends, and what a frame that breaks the format's limits may and may not touch.
#include "playback/frame_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <random>

#include "platform/hosts/headless/headless_host.h"
#include "playback_fixtures.h"

namespace playback_test {
namespace {

using fw::ByteRunPacket;
using fw::Bytes;
using fw::Chunk;
using fw::LineDeltaPacket;
using fw::PalettePacket;
using fw::Rgb;

constexpr uint8_t kUntouched = 0xAA;

class FrameDecoderTest : public ::testing::Test {
 protected:
  FrameDecoderTest() { std::memset(pixels(), kUntouched, platform::kVgaWindowBytes); }

  uint8_t* pixels() { return pc_.machine().FrameBuffer(); }
  uint8_t pixel(int x, int y) { return pixels()[y * 320 + x]; }
  std::array<uint8_t, 3> entry(int index) { return pc_.machine().Dac()[index]; }
  bool entry_set(int index) { return entry(index) != std::array<uint8_t, 3>{0, 0, 0}; }

  void Decode(const std::vector<Chunk>& chunks, std::optional<uint16_t> chunk_count = {},
              Bytes trailing = {}) {
    fw::Frame frame = fw::FrameOf(chunks);
    frame.chunk_count = chunk_count;
    frame.trailing = std::move(trailing);
    const Bytes data = FrameData(frame);
    playback::DecodeFrame(data, frame.chunk_count.value_or(static_cast<uint16_t>(chunks.size())));
  }

  bool window_beyond_picture_untouched() {
    return std::all_of(pixels() + 64000, pixels() + platform::kVgaWindowBytes,
                       [](uint8_t b) { return b == kUntouched; });
  }

  platform::HeadlessPc pc_;
};

std::vector<Rgb> Colours(int count, uint8_t first) {
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<uint8_t>(first + i);
    colours.push_back(Rgb{v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2)});
  }
  return colours;
}

TEST_F(FrameDecoderTest, ChunkCountZeroChangesNothing) {
  Decode({fw::BlackChunk(), MarkEntry(0)}, 0);
  EXPECT_EQ(pixel(0, 0), kUntouched);
  EXPECT_FALSE(entry_set(0));
  EXPECT_FALSE(pc_.machine().InterruptsMasked());
}

TEST_F(FrameDecoderTest, InterruptsAreUnmaskedOnReturnWhateverTheyWereAtEntry) {
  pc_.machine().MaskInterrupts();
  Decode({MarkEntry(0)});
  EXPECT_FALSE(pc_.machine().InterruptsMasked());
}

TEST_F(FrameDecoderTest, PalettePacketSkipsCountFromTheEntryAfterTheLastOneSet) {
  Decode({fw::PaletteChunk({PalettePacket{0, Colours(16, 1)}, PalettePacket{16, Colours(1, 40)}})});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry(i)[0], i + 1) << i;
  for (int i = 16; i < 32; ++i) EXPECT_FALSE(entry_set(i)) << i;
  EXPECT_EQ(entry(32), (std::array<uint8_t, 3>{40, 41, 42}));
  EXPECT_FALSE(entry_set(33));
}

TEST_F(FrameDecoderTest, PaletteEntriesWrapFrom255To0) {
  Decode({fw::PaletteChunk({PalettePacket{250, Colours(10, 1)}})});
  for (int i = 250; i < 256; ++i) EXPECT_EQ(entry(i)[0], i - 249) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entry(i)[0], i + 7) << i;
  EXPECT_FALSE(entry_set(4));
  EXPECT_FALSE(entry_set(249));
}

TEST_F(FrameDecoderTest, CountZeroSetsAll256EntriesAndLeavesTheRunningIndex) {
  std::vector<Rgb> all(256, Rgb{1, 2, 3});
  all[0] = Rgb{64, 128, 255};  // values above 63 reach the DAC as they stand
  Decode({fw::PaletteChunk({PalettePacket{5, all}, PalettePacket{2, {Rgb{9, 9, 9}}}})});
  EXPECT_EQ(entry(5), (std::array<uint8_t, 3>{64, 128, 255}));
  EXPECT_EQ(entry(4), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(entry(6), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(entry(7), (std::array<uint8_t, 3>{9, 9, 9}));  // skip 2 from entry 5 again
}

TEST_F(FrameDecoderTest, LineDeltaPacketsSkipCopyAndFill) {
  Decode({fw::LineDeltaChunk(10,
                             {{LineDeltaPacket::Literal(10, {}),  // size 0: only the skip
                               LineDeltaPacket::Literal(5, {7, 8}), LineDeltaPacket::Fill(1, 3, 9)},
                              {},  // packet count 0: the row stays as it was
                              {LineDeltaPacket::Fill(0, 1, 5)}})});
  EXPECT_EQ(pixel(14, 10), kUntouched);
  EXPECT_EQ(pixel(15, 10), 7);
  EXPECT_EQ(pixel(16, 10), 8);
  EXPECT_EQ(pixel(17, 10), kUntouched);
  EXPECT_EQ(pixel(18, 10), 9);
  EXPECT_EQ(pixel(20, 10), 9);
  EXPECT_EQ(pixel(21, 10), kUntouched);
  EXPECT_TRUE(std::all_of(pixels() + 11 * 320, pixels() + 12 * 320,
                          [](uint8_t b) { return b == kUntouched; }));
  EXPECT_EQ(pixel(0, 12), 5);
  EXPECT_EQ(pixel(1, 12), kUntouched);
}

TEST_F(FrameDecoderTest, LineDeltaRunsOnPastColumn319AndTheNextLineStarts320Below) {
  Decode({fw::LineDeltaChunk(
      3, {{LineDeltaPacket::Fill(250, 128, 1)}, {LineDeltaPacket::Literal(0, {2})}})});
  EXPECT_EQ(pixel(319, 3), 1);
  EXPECT_EQ(pixel(0, 4), 2);  // the second line starts at its own row, over the run
  EXPECT_EQ(pixel(57, 4), 1);
  EXPECT_EQ(pixel(58, 4), kUntouched);
}

TEST_F(FrameDecoderTest, ByteRunLineEndsAfterItsPacketCountWhateverItWrote) {
  std::vector<fw::ByteRunLine> lines(200);
  lines[0] = {ByteRunPacket::Run(0, 9), ByteRunPacket::Literal({4, 5}), ByteRunPacket::Run(3, 6)};
  lines[1] = {ByteRunPacket::Run(127, 7), ByteRunPacket::Run(127, 7), ByteRunPacket::Run(100, 7)};
  lines[2] = {ByteRunPacket::Literal({3})};
  Decode({fw::ByteRunChunk(lines)});
  EXPECT_EQ(pixel(0, 0), 4);  // the size-0 packet wrote nothing
  EXPECT_EQ(pixel(1, 0), 5);
  EXPECT_EQ(pixel(4, 0), 6);
  EXPECT_EQ(pixel(5, 0), kUntouched);
  EXPECT_EQ(pixel(319, 1), 7);
  EXPECT_EQ(pixel(0, 2), 3);  // row 2 starts at column 0, over row 1's overrun
  EXPECT_EQ(pixel(1, 2), 7);
  EXPECT_EQ(pixel(33, 2), 7);
  EXPECT_EQ(pixel(34, 2), kUntouched);
  EXPECT_EQ(pixel(0, 3), kUntouched);
}

// Every length that each kind of packet holds, at the picture's first pixel, at an odd place in
// its middle and ending at its last pixel: exactly the packet's pixels change, to exactly the
// packet's bytes, as when they are set one at a time.
TEST_F(FrameDecoderTest, PacketsOfEveryLengthSetExactlyTheirPixels) {
  enum class Kind { LineDeltaLiteral, LineDeltaFill, ByteRunRun, ByteRunLiteral };
  struct KindCase {
    const char* name;
    Kind kind;
    int longest;
  };
  const KindCase kinds[] = {{"line delta literal", Kind::LineDeltaLiteral, 127},
                            {"line delta fill", Kind::LineDeltaFill, 128},
                            {"byte run run", Kind::ByteRunRun, 127},
                            {"byte run literal", Kind::ByteRunLiteral, 128}};
  constexpr uint8_t kFill = 0xC3;
  constexpr uint8_t kLead = 0x11;  // byte-run pixels before the packet on its row
  const auto literal_bytes = [](int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i)
      bytes.push_back(static_cast<uint8_t>(1 + (i * 37 + count) % 127));
    return bytes;
  };
  for (const KindCase& k : kinds) {
    for (int count = 1; count <= k.longest; ++count) {
      const bool is_fill = k.kind == Kind::LineDeltaFill || k.kind == Kind::ByteRunRun;
      const Bytes bytes = is_fill ? Bytes(count, kFill) : literal_bytes(count);
      for (const int at : {0, 100 * 320 + 3, 64000 - count}) {
        const int row = at / 320;
        const int column = at % 320;
        Chunk chunk;
        if (k.kind == Kind::LineDeltaLiteral || k.kind == Kind::LineDeltaFill) {
          fw::LineDeltaLine line;
          int skip = column;
          if (skip > 255) {
            line.push_back(LineDeltaPacket::Literal(255, {}));
            skip -= 255;
          }
          const auto skip_byte = static_cast<uint8_t>(skip);
          line.push_back(is_fill ? LineDeltaPacket::Fill(skip_byte, count, kFill)
                                 : LineDeltaPacket::Literal(skip_byte, bytes));
          chunk = fw::LineDeltaChunk(static_cast<uint16_t>(row), {line});
        } else {
          std::vector<fw::ByteRunLine> lines(200);
          for (int lead = column; lead > 0; lead -= std::min(lead, 127)) {
            lines[row].push_back(ByteRunPacket::Run(std::min(lead, 127), kLead));
          }
          lines[row].push_back(is_fill ? ByteRunPacket::Run(count, kFill)
                                       : ByteRunPacket::Literal(bytes));
          chunk = fw::ByteRunChunk(lines);
        }
        std::vector<uint8_t> expected(platform::kVgaWindowBytes, kUntouched);
        if (k.kind == Kind::ByteRunRun || k.kind == Kind::ByteRunLiteral) {
          std::fill_n(expected.begin() + row * 320, column, kLead);
        }
        for (int i = 0; i < count; ++i) expected[at + i] = bytes[i];

        std::memset(pixels(), kUntouched, platform::kVgaWindowBytes);
        Decode({chunk});
        const auto [differs, _] = std::mismatch(expected.begin(), expected.end(), pixels());
        ASSERT_EQ(differs, expected.end())
            << k.name << " of " << count << " at " << at << ": pixel "
            << (differs - expected.begin()) << " wrong";
      }
    }
  }
}

TEST_F(FrameDecoderTest, BlackAndCopyCoverThePictureAndNothingBeyond) {
  Decode({fw::BlackChunk(), fw::LineDeltaChunk(199, {{LineDeltaPacket::Literal(0, {1})}})});
  EXPECT_EQ(pixel(0, 199), 1);
  EXPECT_EQ(std::count(pixels(), pixels() + 64000, 0), 63999);

  Bytes picture(64000);
  std::iota(picture.begin(), picture.end(), uint8_t{0});
  Decode({fw::CopyChunk(picture), MarkEntry(0)});
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), pixels()));
  EXPECT_TRUE(entry_set(0));
  EXPECT_TRUE(window_beyond_picture_untouched());
}

// Each chunk's size field is 0 here, so the next chunk can only be found where the payload, as
// measured, ends; the mark after it is reached only when that measure is right.
struct MeasureCase {
  const char* name;
  Chunk chunk;
  friend void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.name; }
};

class PayloadMeasureTest : public FrameDecoderTest,
                           public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(PayloadMeasureTest, NextChunkFollowsThePayload) {
  Decode({fw::WithStatedSize(GetParam().chunk, 0), MarkEntry(200)});
  EXPECT_TRUE(entry_set(200));
}

std::vector<MeasureCase> MeasureCases() {
  std::vector<fw::ByteRunLine> zero_runs(200, {ByteRunPacket::Run(0, 1)});
  return {
      {"PaletteOfNoPackets", fw::PaletteChunk({})},
      {"PaletteCountZero", fw::PaletteChunk({PalettePacket{0, std::vector<Rgb>(256)},
                                             PalettePacket{3, Colours(2, 1)}})},
      {"LineDeltaOfNoLines", fw::LineDeltaChunk(0, {})},
      {"LineDeltaEmptyLinesAndSizeZero",
       fw::LineDeltaChunk(
           5, {{}, {LineDeltaPacket::Literal(9, {})}, {LineDeltaPacket::Fill(0, 128, 1)}})},
      {"ByteRunOfSizeZeroPackets", fw::ByteRunChunk(zero_runs)},
      {"Black", fw::BlackChunk()},
      {"Copy", fw::CopyChunk(Bytes(64000, 3))},
      {"UnknownType", fw::RawChunk(14, {})},
  };
}

INSTANTIATE_TEST_SUITE_P(Chunks, PayloadMeasureTest, ::testing::ValuesIn(MeasureCases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Where the next chunk starts: at the chunk's start plus its size when that size covers the
// payload and stays inside the frame data, else where the payload ends.
struct NextChunkCase {
  const char* name;
  std::vector<Chunk> chunks;
  uint16_t chunk_count;
  bool inner_mark_reached;  // entry 1: a chunk header inside the first chunk's bytes
  bool outer_mark_reached;  // entry 0: the chunk after the first chunk's stated size
  friend void PrintTo(const NextChunkCase& c, std::ostream* os) { *os << c.name; }
};

class NextChunkTest : public FrameDecoderTest,
                      public ::testing::WithParamInterface<NextChunkCase> {};

TEST_P(NextChunkTest, StartsWhereTheRuleSays) {
  Decode(GetParam().chunks, GetParam().chunk_count);
  EXPECT_EQ(entry_set(1), GetParam().inner_mark_reached);
  EXPECT_EQ(entry_set(0), GetParam().outer_mark_reached);
}

std::vector<NextChunkCase> NextChunkCases() {
  const Bytes inner = fw::EncodeChunk(MarkEntry(1));
  Chunk unknown = fw::RawChunk(0x1234, inner);
  Chunk odd_palette = MarkEntry(5);  // 6 + 7 bytes: odd
  odd_palette.pad = inner;           // stated size covers the pad, in which a mark hides
  Chunk short_size = odd_palette;
  short_size.stated_size = 10;  // less than the 13 bytes its payload takes
  Chunk past_end = odd_palette;
  past_end.stated_size = 1000;
  return {
      {"UnknownTypeSteppedOverWhole", {unknown, MarkEntry(0)}, 2, false, true},
      {"UnknownTypeTooSmallForItsHeader",
       {fw::WithStatedSize(unknown, 5), MarkEntry(0)},
       2,
       true,
       false},
      {"PaddedToEven", {fw::PaddedToEven(MarkEntry(5)), MarkEntry(0)}, 2, false, true},
      {"SizeCoversExtraBytes", {odd_palette, MarkEntry(0)}, 2, false, true},
      {"SizeSmallerThanPayload", {short_size, MarkEntry(0)}, 3, true, true},
      {"SizePastTheFrameData", {past_end, MarkEntry(0)}, 3, true, true},
      {"SizeEndingExactlyAtTheFrameEnd", {fw::WithStatedSize(unknown, 6 + 13)}, 2, false, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Sizes, NextChunkTest, ::testing::ValuesIn(NextChunkCases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Frames outside the format's limits: the frame is applied up to the first packet that would read
// past the frame data or write past pixel 63,999; that packet and the rest are dropped.
struct BadFrameCase {
  const char* name;
  Chunk bad;
  bool pixel_before_written;  // pixel 0 of row 199, if the bad chunk sets it before breaking
  friend void PrintTo(const BadFrameCase& c, std::ostream* os) { *os << c.name; }
};

class BadFrameTest : public FrameDecoderTest, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(BadFrameTest, StaysInsideAndDropsTheRest) {
  Decode({MarkEntry(7), GetParam().bad, MarkEntry(0)});
  EXPECT_TRUE(entry_set(7));
  EXPECT_FALSE(entry_set(0)) << "the rest of the frame is dropped";
  EXPECT_TRUE(window_beyond_picture_untouched());
  EXPECT_EQ(pixel(0, 199) != kUntouched, GetParam().pixel_before_written);
  EXPECT_EQ(pixel(64, 0), kUntouched);  // where a 16-bit wrap of the position would land
}

std::vector<BadFrameCase> BadFrameCases() {
  const auto set_then = [](LineDeltaPacket bad) {
    return fw::LineDeltaChunk(199, {{LineDeltaPacket::Literal(0, {1}), std::move(bad)}});
  };
  std::vector<fw::ByteRunLine> long_last_line(200);
  long_last_line[199] = {ByteRunPacket::Literal({1}), ByteRunPacket::Run(127, 2),
                         ByteRunPacket::Run(127, 2), ByteRunPacket::Run(127, 2)};
  Chunk palette_cut = fw::PaletteChunk({PalettePacket{0, Colours(4, 1)}});
  palette_cut.payload[3] = 200;  // the count claims more colours than the frame holds
  return {
      {"LineDeltaFillPastTheLastPixel", set_then(LineDeltaPacket::Fill(200, 128, 2)), true},
      {"LineDeltaLiteralPastTheLastPixel", set_then(LineDeltaPacket::Literal(255, Bytes(100, 2))),
       true},
      {"LineDeltaLineBelowTheLastRow",
       fw::LineDeltaChunk(199,
                          {{LineDeltaPacket::Literal(0, {1})}, {LineDeltaPacket::Literal(0, {2})}}),
       true},
      {"LineDeltaFirstLineWrappingAt65536",
       fw::LineDeltaChunk(205, {{LineDeltaPacket::Literal(0, {2})}}), false},
      {"ByteRunLastLinePastTheLastPixel", fw::ByteRunChunk(long_last_line), true},
      {"ByteRunOfFewerThan200Lines", fw::ByteRunChunk(std::vector<fw::ByteRunLine>(150)), false},
      {"CopyCutShort", fw::CopyChunk(Bytes(500, 2)), false},
      {"PaletteColoursCutShort", palette_cut, false},
      {"LineDeltaLiteralCutShort",
       fw::RawChunk(fw::kChunkLineDelta, {199, 0, 1, 0, 1, 0, 50, 1, 2}), false},
  };
}

INSTANTIATE_TEST_SUITE_P(Limits, BadFrameTest, ::testing::ValuesIn(BadFrameCases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FrameDecoderTest, MoreChunksCountedThanPresentEndsTheFrameQuietly) {
  Decode({MarkEntry(7)}, 40, {0x10, 0, 0});
  EXPECT_TRUE(entry_set(7));
  EXPECT_TRUE(window_beyond_picture_untouched());
}

// The writer's encoders against the decoder: what they encode is what is shown.
TEST_F(FrameDecoderTest, WriterEncodingsDecodeToTheirPictures) {
  std::mt19937 random(7);
  auto picture_with_runs = [&] {
    fw::Picture picture(64000);
    for (size_t at = 0; at < picture.size();) {
      const size_t run =
          std::min<size_t>(random() % 400 % (random() % 2 ? 3 : 300) + 1, picture.size() - at);
      std::fill_n(picture.begin() + static_cast<long>(at), run, static_cast<uint8_t>(random()));
      at += run;
    }
    return picture;
  };
  const fw::Picture first = picture_with_runs();
  fw::Picture second = first;
  for (int i = 0; i < 3000; ++i) second[random() % 64000] = static_cast<uint8_t>(random());
  std::fill_n(second.begin() + 64000 - 700, 700, uint8_t{9});

  Decode({fw::EncodeByteRun(first)});
  ASSERT_TRUE(std::equal(first.begin(), first.end(), pixels()));
  Decode({fw::EncodeLineDelta(first, second)});
  ASSERT_TRUE(std::equal(second.begin(), second.end(), pixels()));

  fw::Palette before{};
  fw::Palette after{};
  for (int i = 0; i < 256; ++i) {
    after[i] = i % 5 == 0 ? Rgb{1, 2, 3} : before[i];
  }
  Decode({fw::EncodeFullPalette(before), *fw::EncodePaletteChange(before, after)});
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(entry(i), (std::array<uint8_t, 3>{after[i].red, after[i].green, after[i].blue})) << i;
  }
  EXPECT_FALSE(fw::EncodePaletteChange(after, after).has_value());
}

}  // namespace
}  // namespace playback_test
