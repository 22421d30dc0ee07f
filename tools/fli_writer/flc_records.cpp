/*
 * Codes whole pictures as FLC frames and lays the frames out as a file. EncodeFlcAnimation makes
 * frame 1 with EncodeFlcFirstFrame and each later frame, the ring frame included, with
 * EncodeFlcChange, which compares two neighbouring pictures and calls the chunk encoders.
 * EncodeFlcFile then turns the finished FlcAnimation into bytes, working out the header's size and
 * offsets from the encoded records. The steps are joined only by the structures they return, so an
 * animation can be altered by hand before it is written.
 */
#include "tools/fli_writer/flc_records.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fli_writer {
namespace {

constexpr uint32_t kHeaderBytes = 128;
constexpr int kMaxSkip = 254;  // column skips stay even, so words stay on even columns
// The two limits differ because the count is an int8_t: literals use it as a positive number, up
// to 127, and repeats as a negative one, down to -128.
constexpr int kMaxLiteralWords = 127;
constexpr int kMaxRepeatWords = 128;

// The row encoder indexes without checks and relies on this test having passed for both pictures.
void RequireSize(std::span<const uint8_t> picture, int width, int height) {
  if (width < 1 || height < 1 ||
      picture.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw std::invalid_argument("a picture is width x height bytes");
  }
}

bool WordsEqual(std::span<const uint8_t> row, int a, int b) {
  return row[a] == row[b] && row[a + 1] == row[b + 1];
}

// The packets of one row's even part (columns 0 to width & ~1).
std::vector<WordDeltaPacket> EncodeWordDeltaRow(std::span<const uint8_t> before,
                                                std::span<const uint8_t> after, int even_width) {
  // Each round steps over unchanged words, then codes one repeat or one literal from the next
  // changed word. `position` is the column where the previous packet ended, from which the next
  // skip counts. Unchanged words at the end of the row produce nothing, so an unchanged row gives
  // an empty list, which EncodeWordDelta takes as a line to skip.
  std::vector<WordDeltaPacket> packets;
  auto word_changed = [&](int x) { return before[x] != after[x] || before[x + 1] != after[x + 1]; };
  int position = 0;
  int x = 0;
  for (;;) {
    while (x < even_width && !word_changed(x)) x += 2;
    if (x >= even_width) break;
    int skip = x - position;
    // A gap too wide for one skip is split over packets with count 0, which only move the column.
    // A gap of 600 becomes 254, 254 and then 92 in the packet that carries data.
    while (skip > kMaxSkip) {
      packets.push_back({static_cast<uint8_t>(kMaxSkip), 0, {}});
      skip -= kMaxSkip;
    }
    // Only the new picture is compared here, so a repeat may run over words that have not changed;
    // writing them again leaves them as they are.
    int repeat = 1;
    while (x + 2 * repeat < even_width && repeat < kMaxRepeatWords &&
           WordsEqual(after, x, x + 2 * repeat)) {
      ++repeat;
    }
    if (repeat >= 2) {
      packets.push_back({static_cast<uint8_t>(skip), static_cast<int8_t>(-repeat),
                         Bytes{after[x], after[x + 1]}});
      x += 2 * repeat;
    } else {
      const int start = x;
      // The word at `start` has changed, so at least one word is taken and the outer loop moves
      // on. A single unchanged word between changed ones is included, as its 2 bytes cost no more
      // than the skip and count of a new packet. Two unchanged words in a row end the literal.
      while (x < even_width && (x - start) / 2 < kMaxLiteralWords) {
        const bool bridge = x + 2 < even_width && word_changed(x + 2);
        if (!word_changed(x) && !bridge) break;
        // Stops before two equal words, so that the next round can code them as a repeat if the
        // first has changed.
        if (x > start && x + 2 < even_width && WordsEqual(after, x, x + 2)) break;
        x += 2;
      }
      packets.push_back({static_cast<uint8_t>(skip), static_cast<int8_t>((x - start) / 2),
                         Bytes(after.begin() + start, after.begin() + x)});
    }
    position = x;
  }
  return packets;
}

}  // namespace

// The records are encoded before the header because the header needs their lengths. Without a
// prefix and with a first record of 1,000 bytes, frame 1 is at 128 and frame 2 at 1,128.
Bytes EncodeFlcFile(const FlcAnimation& animation) {
  Bytes prefix;
  if (animation.prefix) {
    // The mark is set on a copy, so the caller's prefix stays as it was and its own type mark is
    // not used.
    Frame record = *animation.prefix;
    record.type_mark = kPrefixTypeMark;
    prefix = EncodeFrame(record);
  }
  std::vector<Bytes> records;
  for (const Frame& frame : animation.frames) records.push_back(EncodeFrame(frame));

  const FlcHeader& h = animation.header;
  const uint32_t frame_one_at = kHeaderBytes + static_cast<uint32_t>(prefix.size());
  const uint32_t frame_two_at =
      frame_one_at + (records.empty() ? 0 : static_cast<uint32_t>(records.front().size()));
  size_t size = kHeaderBytes + prefix.size() + animation.trailing.size();
  for (const Bytes& record : records) size += record.size();
  Bytes out = EncodeFlcHeader(
      h, h.frame_count.value_or(static_cast<uint16_t>(records.empty() ? 0 : records.size() - 1)),
      static_cast<uint32_t>(size), h.zero_frame_offsets ? 0 : frame_one_at,
      h.zero_frame_offsets ? 0 : frame_two_at);
  out.insert(out.end(), prefix.begin(), prefix.end());
  for (const Bytes& record : records) out.insert(out.end(), record.begin(), record.end());
  out.insert(out.end(), animation.trailing.begin(), animation.trailing.end());
  return out;
}

Bytes EncodeFlcHeader(const FlcHeader& header, uint16_t frame_count, uint32_t file_size,
                      uint32_t frame_one_at, uint32_t frame_two_at) {
  Bytes out;
  out.reserve(kHeaderBytes);
  PutU32(out, file_size);
  PutU16(out, header.magic);
  PutU16(out, frame_count);
  PutU16(out, header.width);
  PutU16(out, header.height);
  PutU16(out, header.depth);
  PutU16(out, header.flags);
  PutU32(out, header.speed_ms);
  // The fields so far take 20 bytes. Zeros fill the gap up to byte 80, where the two offsets
  // belong, and then the rest of the header.
  out.resize(80, 0);
  PutU32(out, frame_one_at);
  PutU32(out, frame_two_at);
  out.resize(kHeaderBytes, 0);
  return out;
}

Chunk Palette256Chunk(const std::vector<PalettePacket>& packets) {
  Chunk chunk = PaletteChunk(packets);
  chunk.type = kChunkPalette256;
  return chunk;
}

// The top two bits tell the words before a line's packets apart: 11 for skipped lines, 10 for the
// last pixel, 00 for the packet count. The limit of 0x3FFF keeps them distinct: the largest skip
// gives 0xC001 and the largest count stays below 0x4000.
Chunk WordDeltaChunk(const std::vector<WordDeltaLine>& lines) {
  if (lines.size() > 0x3FFF) throw std::invalid_argument("too many word-delta lines");
  Chunk chunk = RawChunk(kChunkWordDelta, {});
  PutU16(chunk.payload, static_cast<uint16_t>(lines.size()));
  for (const WordDeltaLine& line : lines) {
    if (line.skipped_before > 0x3FFF || line.packets.size() > 0x3FFF) {
      throw std::invalid_argument("a word-delta line skips or holds at most 16,383");
    }
    // Skipping 3 lines is written as 0xFFFD. A skip of 0 has to be left out, since it would come
    // out as the word 0, a packet count.
    if (line.skipped_before != 0) {
      PutU16(chunk.payload, static_cast<uint16_t>(0x10000 - line.skipped_before));
    }
    if (line.last_pixel) PutU16(chunk.payload, static_cast<uint16_t>(0x8000 | *line.last_pixel));
    // The packet count ends the line's leading words, so it comes last and is written even when it
    // is 0, as on a line where only the last pixel changed.
    PutU16(chunk.payload, static_cast<uint16_t>(line.packets.size()));
    for (const WordDeltaPacket& packet : line.packets) {
      chunk.payload.push_back(packet.skip);
      chunk.payload.push_back(static_cast<uint8_t>(packet.count));
      chunk.payload.insert(chunk.payload.end(), packet.data.begin(), packet.data.end());
    }
  }
  return chunk;
}

// Height comes before width, both in the parameters and in the payload.
Chunk ThumbnailChunk(uint16_t height, uint16_t width, Bytes pixels) {
  Chunk chunk = RawChunk(kChunkThumbnail, {});
  PutU16(chunk.payload, height);
  PutU16(chunk.payload, width);
  PutU16(chunk.payload, 1);  // the colour translation kind most writers store
  chunk.payload.insert(chunk.payload.end(), pixels.begin(), pixels.end());
  return chunk;
}

Chunk EncodeWordDelta(std::span<const uint8_t> before, std::span<const uint8_t> after, int width,
                      int height) {
  RequireSize(before, width, height);
  RequireSize(after, width, height);
  const int even_width = width & ~1;
  std::vector<WordDeltaLine> lines;
  uint16_t skipped = 0;
  // Unchanged rows are counted and charged to the next changed one: with changes on rows 5 and 9
  // only, the two lines skip 5 and 3. Unchanged rows at the bottom are not written at all.
  for (int y = 0; y < height; ++y) {
    const size_t row_at = static_cast<size_t>(y) * static_cast<size_t>(width);
    const auto row_before = before.subspan(row_at, static_cast<size_t>(width));
    const auto row_after = after.subspan(row_at, static_cast<size_t>(width));
    WordDeltaLine line;
    line.packets = EncodeWordDeltaRow(row_before, row_after, even_width);
    // An odd width leaves one column outside the words: at width 321 the packets cover columns 0
    // to 319, and column 320 is stored by itself.
    if (width % 2 != 0 && row_before[width - 1] != row_after[width - 1]) {
      line.last_pixel = row_after[width - 1];
    }
    if (line.packets.empty() && !line.last_pixel) {
      ++skipped;
      continue;
    }
    line.skipped_before = skipped;
    skipped = 0;
    lines.push_back(std::move(line));
  }
  return WordDeltaChunk(lines);
}

// One packet holds all 256 colours, so its count byte is 0 and the payload takes 772 bytes: 2 for
// the packet count, 2 for skip and count, 768 for the colours.
Chunk EncodeFullPalette256(const Palette256& palette) {
  return Palette256Chunk(
      {PalettePacket{.skip = 0, .colours = std::vector<Rgb>(palette.begin(), palette.end())}});
}

// The colours pass through Palette because EncodePaletteChange works on that type. Both palette
// kinds share one packet layout, so changing the chunk's type is enough; an empty result is passed
// on.
std::optional<Chunk> EncodePalette256Change(const Palette256& before, const Palette256& after) {
  Palette six_before{};
  Palette six_after{};
  std::copy(before.begin(), before.end(), six_before.begin());
  std::copy(after.begin(), after.end(), six_after.begin());
  std::optional<Chunk> chunk = EncodePaletteChange(six_before, six_after);
  if (chunk) chunk->type = kChunkPalette256;
  return chunk;
}

Frame EncodeFlcChange(std::span<const uint8_t> before, const Palette256& before_palette,
                      std::span<const uint8_t> after, const Palette256& after_palette, int width,
                      int height, FlcCoding coding) {
  Frame frame;
  if (auto palette = EncodePalette256Change(before_palette, after_palette)) {
    frame.chunks.push_back(std::move(*palette));
  }
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  switch (coding) {
    case FlcCoding::Smallest: {
      // Lengths are compared too, so pictures of different sizes do not count as unchanged and
      // reach the size check in EncodeWordDelta. The other codings add a pixel chunk even when
      // nothing differs.
      if (std::equal(before.begin(), before.end(), after.begin(), after.end())) break;
      Chunk best = EncodeWordDelta(before, after, width, height);
      for (Chunk other :
           {EncodeLineDelta(before, after, width, height), EncodeByteRun(after, width, height)}) {
        // A tie keeps the earlier candidate, in the order word delta, line delta, byte run, copy.
        if (other.payload.size() < best.payload.size()) best = std::move(other);
      }
      if (pixel_count < best.payload.size()) best = CopyChunk(after);
      frame.chunks.push_back(std::move(best));
      break;
    }
    case FlcCoding::WordDelta:
      frame.chunks.push_back(EncodeWordDelta(before, after, width, height));
      break;
    case FlcCoding::LineDelta:
      frame.chunks.push_back(EncodeLineDelta(before, after, width, height));
      break;
    case FlcCoding::ByteRun:
      frame.chunks.push_back(EncodeByteRun(after, width, height));
      break;
    case FlcCoding::Copy:
      frame.chunks.push_back(CopyChunk(after));
      break;
    case FlcCoding::BlackThenWordDelta:
      frame.chunks.push_back(BlackChunk());
      // The delta starts from an all-zero picture, the state the black chunk leaves, so `before`
      // plays no part and rows of zeros cost no packets.
      frame.chunks.push_back(EncodeWordDelta(Picture(pixel_count, 0), after, width, height));
      break;
  }
  return frame;
}

// Nothing here refers to an earlier picture, so playback can start from this frame. Byte run is
// kept when both codings are equally long.
Frame EncodeFlcFirstFrame(std::span<const uint8_t> picture, const Palette256& palette, int width,
                          int height) {
  Frame frame;
  frame.chunks.push_back(EncodeFullPalette256(palette));
  Chunk pixels = EncodeByteRun(picture, width, height);
  if (picture.size() < pixels.payload.size()) pixels = CopyChunk(picture);
  frame.chunks.push_back(std::move(pixels));
  return frame;
}

FlcAnimation EncodeFlcAnimation(const std::vector<Picture>& pictures,
                                const std::vector<Palette256>& palettes, int width, int height,
                                uint32_t speed_ms, FlcCoding coding) {
  if (pictures.empty() || pictures.size() != palettes.size()) {
    throw std::invalid_argument("one palette for each picture, and at least one picture");
  }
  FlcAnimation animation;
  animation.header.width = static_cast<uint16_t>(width);
  animation.header.height = static_cast<uint16_t>(height);
  animation.header.speed_ms = speed_ms;
  animation.frames.push_back(
      EncodeFlcFirstFrame(pictures.front(), palettes.front(), width, height));
  for (size_t i = 1; i < pictures.size(); ++i) {
    animation.frames.push_back(EncodeFlcChange(pictures[i - 1], palettes[i - 1], pictures[i],
                                               palettes[i], width, height, coding));
  }
  // The ring frame uses the smallest coding whatever `coding` says. Three pictures thus give four
  // frames: the first whole, two changes and the change from picture 3 back to picture 1. A single
  // picture gives a ring frame without pixel data.
  animation.frames.push_back(EncodeFlcChange(pictures.back(), palettes.back(), pictures.front(),
                                             palettes.front(), width, height, FlcCoding::Smallest));
  return animation;
}

}  // namespace fli_writer
