/*
 * Turns pictures of palette indices and their palettes into chunks, frames and whole animations.
 * Rows are coded one at a time: a byte run describes a picture on its own, a line delta only what
 * differs from the picture before. EncodeChange and EncodeFirstFrame keep the pixel chunk with the
 * shortest payload, and EncodeAnimation chains them, so each frame after the first relies on the
 * picture and palette that the frame before it left behind.
 */
#include "tools/fli_writer/picture_encoders.h"

#include <algorithm>
#include <stdexcept>

namespace fli_writer {
namespace {

// The row slicing in the encoders relies on this exact size. The product is taken in size_t so
// that large dimensions do not overflow int.
void RequirePicture(std::span<const uint8_t> picture, int width, int height) {
  if (width < 1 || height < 1 ||
      picture.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw std::invalid_argument("a picture is width x height bytes");
  }
}

// Length of the run of equal bytes starting at `x`, up to `limit`.
int RunLength(std::span<const uint8_t> row, int x, int limit) {
  int length = 1;
  while (x + length < static_cast<int>(row.size()) && length < limit && row[x + length] == row[x]) {
    ++length;
  }
  return length;
}

ByteRunLine EncodeByteRunLine(std::span<const uint8_t> row) {
  ByteRunLine line;
  const int width = static_cast<int>(row.size());
  int x = 0;
  while (x < width) {
    // A run holds at most 127 pixels and a literal at most 128; a longer stretch goes on in the
    // next packet. The line delta has these limits the other way round.
    const int run = RunLength(row, x, 127);
    // Runs of 1 or 2 are left to the literals. The row 5 5 5 5 7 8 9 9 9 becomes a run of four 5s,
    // the literal 7 8 and a run of three 9s.
    if (run >= 3) {
      line.push_back(ByteRunPacket::Run(run, row[x]));
      x += run;
      continue;
    }
    // A literal stretch, up to the next run worth coding.
    const int start = x;
    while (x < width && x - start < 128 && RunLength(row, x, 3) < 3) ++x;
    if (x == start) ++x;  // cannot happen: a run of 3 was ruled out above
    line.push_back(ByteRunPacket::Literal(Bytes(row.begin() + start, row.begin() + x)));
  }
  return line;
}

// Both rows must have the same length, since `before` is indexed by the width of `after`. Equal
// rows give a line without packets, and unchanged pixels at the end of a row are not coded.
LineDeltaLine EncodeLineDeltaLine(std::span<const uint8_t> before, std::span<const uint8_t> after) {
  LineDeltaLine line;
  const int width = static_cast<int>(after.size());
  int position = 0;  // where the previous packet ended
  int x = 0;
  while (true) {
    while (x < width && before[x] == after[x]) ++x;
    if (x == width) break;
    // The skip counts from the end of the previous packet and has to fit in one byte. A first
    // change at pixel 300 gives an empty literal with skip 255, then the real packet with skip 45.
    int skip = x - position;
    while (skip > 255) {  // a literal of 0 bytes only moves the write position
      line.push_back(LineDeltaPacket::Literal(255, {}));
      skip -= 255;
    }
    // The run is measured in the new row alone, so it may cover unchanged pixels too; filling them
    // writes the value they already have.
    const int run = RunLength(after, x, 128);
    if (run >= 3) {
      line.push_back(LineDeltaPacket::Fill(static_cast<uint8_t>(skip), run, after[x]));
      x += run;
    } else {
      // Changed pixels, bridging single unchanged ones, up to the next run worth coding.
      const int start = x;
      while (x < width && x - start < 127) {
        const bool changed = before[x] != after[x];
        // With 1 1 1 before and 2 1 3 after, the middle pixel is bridged and one literal of 3
        // bytes does the work of two packets. Two unchanged pixels in a row end the literal.
        const bool bridge = x + 1 < width && before[x + 1] != after[x + 1];
        if (!changed && !bridge) break;
        if (x > start && RunLength(after, x, 3) >= 3) break;
        ++x;
      }
      line.push_back(LineDeltaPacket::Literal(static_cast<uint8_t>(skip),
                                              Bytes(after.begin() + start, after.begin() + x)));
    }
    position = x;
  }
  return line;
}

std::vector<Rgb> PaletteRange(const Palette& palette, int first, int end) {
  return std::vector<Rgb>(palette.begin() + first, palette.begin() + end);
}

}  // namespace

Chunk EncodeByteRun(std::span<const uint8_t> picture) {
  return EncodeByteRun(picture, kWidth, kHeight);
}

Chunk EncodeByteRun(std::span<const uint8_t> picture, int width, int height) {
  RequirePicture(picture, width, height);
  std::vector<ByteRunLine> lines;
  lines.reserve(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    lines.push_back(EncodeByteRunLine(
        picture.subspan(static_cast<size_t>(y) * static_cast<size_t>(width), width)));
  }
  return ByteRunChunk(lines);
}

Chunk EncodeLineDelta(std::span<const uint8_t> before, std::span<const uint8_t> after) {
  return EncodeLineDelta(before, after, kWidth, kHeight);
}

Chunk EncodeLineDelta(std::span<const uint8_t> before, std::span<const uint8_t> after, int width,
                      int height) {
  RequirePicture(before, width, height);
  RequirePicture(after, width, height);
  auto row_of = [width](std::span<const uint8_t> picture, int y) {
    return picture.subspan(static_cast<size_t>(y) * static_cast<size_t>(width), width);
  };
  auto row_differs = [&](int y) {
    const auto row_before = row_of(before, y);
    const auto row_after = row_of(after, y);
    return !std::equal(row_before.begin(), row_before.end(), row_after.begin(), row_after.end());
  };
  // Only the span between the outermost changed rows is coded. If rows 10 and 12 differ, the chunk
  // starts at row 10 with three lines, the one for row 11 being empty.
  int first = 0;
  while (first < height && !row_differs(first)) ++first;
  if (first == height) return LineDeltaChunk(0, {});
  // This search needs no lower bound: row `first` is known to differ, so it stops there at the
  // latest.
  int last = height - 1;
  while (!row_differs(last)) --last;

  std::vector<LineDeltaLine> lines;
  for (int y = first; y <= last; ++y) {
    lines.push_back(EncodeLineDeltaLine(row_of(before, y), row_of(after, y)));
  }
  return LineDeltaChunk(static_cast<uint16_t>(first), lines);
}

Chunk EncodeFullPalette(const Palette& palette) {
  return PaletteChunk({PalettePacket{.skip = 0, .colours = PaletteRange(palette, 0, 256)}});
}

std::optional<Chunk> EncodePaletteChange(const Palette& before, const Palette& after) {
  std::vector<PalettePacket> packets;
  int next_index = 0;  // the entry after the last one set
  int entry = 0;
  while (entry < 256) {
    if (before[entry] == after[entry]) {
      ++entry;
      continue;
    }
    // Neighbouring changes share a packet. If entries 3, 4 and 10 differ, the first packet skips 3
    // and sets two colours, leaving next_index at 5; the second skips 10 - 5 = 5 and sets one.
    const int start = entry;
    while (entry < 256 && before[entry] != after[entry]) ++entry;
    packets.push_back(PalettePacket{.skip = static_cast<uint8_t>(start - next_index),
                                    .colours = PaletteRange(after, start, entry)});
    next_index = entry;
  }
  if (packets.empty()) return std::nullopt;
  return PaletteChunk(packets);
}

Frame EncodeChange(std::span<const uint8_t> before, const Palette& before_palette,
                   std::span<const uint8_t> after, const Palette& after_palette) {
  Frame frame;
  if (auto palette = EncodePaletteChange(before_palette, after_palette)) {
    frame.chunks.push_back(std::move(*palette));
  }
  if (!std::equal(before.begin(), before.end(), after.begin(), after.end())) {
    Chunk best = EncodeLineDelta(before, after);
    Chunk byte_run = EncodeByteRun(after);
    // Each candidate yields the same picture, so payload length alone decides. The comparisons are
    // strict: on a tie the line delta stays ahead of the byte run, and either stays ahead of the
    // copy, whose payload is kPixels bytes.
    if (byte_run.payload.size() < best.payload.size()) best = std::move(byte_run);
    if (static_cast<size_t>(kPixels) < best.payload.size()) best = CopyChunk(after);
    frame.chunks.push_back(std::move(best));
  }
  return frame;
}

// No earlier picture can be relied on here, so a line delta is not a candidate and the palette is
// written in full.
Frame EncodeFirstFrame(std::span<const uint8_t> picture, const Palette& palette) {
  Frame frame;
  frame.chunks.push_back(EncodeFullPalette(palette));
  Chunk pixels = EncodeByteRun(picture);
  if (static_cast<size_t>(kPixels) < pixels.payload.size()) pixels = CopyChunk(picture);
  frame.chunks.push_back(std::move(pixels));
  return frame;
}

Animation EncodeAnimation(const std::vector<Picture>& pictures,
                          const std::vector<Palette>& palettes, uint16_t speed) {
  if (pictures.empty() || pictures.size() != palettes.size()) {
    throw std::invalid_argument("one palette for each picture, and at least one picture");
  }
  Animation animation;
  animation.header.speed = speed;
  animation.frames.push_back(EncodeFirstFrame(pictures.front(), palettes.front()));
  for (size_t i = 1; i < pictures.size(); ++i) {
    animation.frames.push_back(
        EncodeChange(pictures[i - 1], palettes[i - 1], pictures[i], palettes[i]));
  }
  // N pictures thus make N + 1 records, which is why EncodeFile states one frame fewer than it has
  // records. With a single picture this last frame compares it with itself and has no chunks.
  animation.frames.push_back(
      EncodeChange(pictures.back(), palettes.back(), pictures.front(), palettes.front()));
  return animation;
}

}  // namespace fli_writer
