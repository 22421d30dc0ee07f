// Byte layouts the FLI writer produces, checked against hand-written bytes; the encoders are
// checked against the decoder in the playback suites.
#include "tools/fli_writer/fli_writer.h"

#include <gtest/gtest.h>

namespace fli_writer {
namespace {

TEST(FliWriterLayout, HeaderFramesAndChunksAreLittleEndianWithTrueSizes) {
  Animation animation;
  animation.header.speed = 0x0102;
  animation.header.width = 0x0141;  // an odd width is written as given
  animation.frames.push_back(FrameOf({BlackChunk()}));
  animation.frames.push_back(Frame{});
  const Bytes file = EncodeFile(animation);

  // 128 bytes of file header, then 16 of frame header plus the 6-byte black chunk, then 16 for the
  // empty frame, which is a bare header.
  ASSERT_EQ(file.size(), 128u + 22u + 16u);
  const Bytes head(file.begin(), file.begin() + 18);
  // The frame count reads 1 although two frames were pushed: the last one is written and adds to
  // the file size, but is not counted.
  EXPECT_EQ(head, (Bytes{166, 0, 0, 0, 0x11, 0xAF, 1, 0, 0x41, 0x01, 200, 0, 8, 0, 3, 0, 2, 1}));
  const Bytes frame1(file.begin() + 128, file.begin() + 150);
  EXPECT_EQ(frame1, (Bytes{22, 0, 0, 0, 0xFA, 0xF1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                           6,  0, 0, 0, 13,   0}));
}

TEST(FliWriterLayout, ChunkSizeIsTrueRoundedToEvenOrAsStated) {
  // The size field counts the 6-byte chunk header too, so 3 payload bytes give 9. Padding adds a
  // zero only to an odd total, and a stated size changes the field alone, not the bytes that
  // follow.
  const Chunk odd = RawChunk(99, {1, 2, 3});
  EXPECT_EQ(EncodeChunk(odd), (Bytes{9, 0, 0, 0, 99, 0, 1, 2, 3}));
  EXPECT_EQ(EncodeChunk(PaddedToEven(odd)), (Bytes{10, 0, 0, 0, 99, 0, 1, 2, 3, 0}));
  EXPECT_EQ(EncodeChunk(PaddedToEven(RawChunk(99, {1, 2}))), (Bytes{8, 0, 0, 0, 99, 0, 1, 2}));
  EXPECT_EQ(EncodeChunk(WithStatedSize(odd, 0x01020304)), (Bytes{4, 3, 2, 1, 99, 0, 1, 2, 3}));
}

TEST(FliWriterLayout, PacketBuildersWriteCountsAndSignedSizes) {
  std::vector<Rgb> all(256, Rgb{64, 1, 2});
  const Chunk palette =
      PaletteChunk({{.skip = 3, .colours = {{1, 2, 3}}}, {.skip = 0, .colours = all}});
  // A count is one byte, so 256 colours are written as count 0.
  ASSERT_EQ(palette.payload.size(), 2u + 5u + 2u + 768u);
  EXPECT_EQ(Bytes(palette.payload.begin(), palette.payload.begin() + 9),
            (Bytes{2, 0, 3, 1, 1, 2, 3, 0, 0}));
  EXPECT_EQ(palette.payload[9], 64);

  // Here a positive size is a literal and a negative one a fill: 128 becomes 0x80, which is -128.
  // The empty second line still writes its packet count, 0.
  const Chunk delta = LineDeltaChunk(
      0x0107, {{LineDeltaPacket::Literal(5, {7, 8}), LineDeltaPacket::Fill(0, 128, 9)}, {}});
  EXPECT_EQ(delta.payload, (Bytes{7, 1, 2, 0, 2, 5, 2, 7, 8, 0, 0x80, 9, 0}));

  // Byte runs use the opposite signs: a literal of 2 is 0xFE, or -2.
  const Chunk run = ByteRunChunk({{ByteRunPacket::Run(0, 4), ByteRunPacket::Literal({5, 6})}});
  EXPECT_EQ(run.payload, (Bytes{2, 0, 4, 0xFE, 5, 6}));

  // Each of these would encode as something else: 128 as a fill, an empty literal as a run of size
  // 0, no colours as 256.
  EXPECT_THROW(LineDeltaPacket::Literal(0, Bytes(128, 0)), std::invalid_argument);
  EXPECT_THROW(ByteRunPacket::Literal({}), std::invalid_argument);
  EXPECT_THROW(PaletteChunk({{.skip = 0, .colours = {}}}), std::invalid_argument);
}

TEST(FliWriterLayout, FrameOverridesAreWrittenAsGiven) {
  // The true values would be size 23 and one chunk.
  Frame frame = FrameOf({BlackChunk()});
  frame.type_mark = 0xF5FA;
  frame.chunk_count = 7;
  frame.stated_size = 12;
  frame.trailing = {0xEE};
  EXPECT_EQ(EncodeFrame(frame), (Bytes{12, 0, 0, 0, 0xFA, 0xF5, 7,   0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                       6,  0, 0, 0, 13,   0,    0xEE}));
}

}  // namespace
}  // namespace fli_writer
