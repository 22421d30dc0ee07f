#include "tools/img2fli/frame_coder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "tools/img2fli/line_packets.h"

namespace img2fli {
namespace {

using fli_writer::Bytes;
using fli_writer::Chunk;

constexpr size_t kChunkHeader = 6;
constexpr size_t kShortestLastChunk = 10;
constexpr size_t kAnyBudget = std::numeric_limits<size_t>::max();

std::span<const uint8_t> Row(std::span<const uint8_t> picture, int width, int y) {
  return picture.subspan(static_cast<size_t>(y) * static_cast<size_t>(width),
                         static_cast<size_t>(width));
}

Bytes UnitsOf(std::span<const uint8_t> row, const LinePacket& packet, int unit) {
  const auto from = row.begin() + packet.start;
  return Bytes(from, from + (packet.run ? 1 : packet.units) * unit);
}

// For each row from y on, the least bytes the rows from it to the end can take: a changed row
// its header and a packet for each `pixels_a_packet` changed pixels, as no packet covers more; a
// coder whose bytes so far and this floor pass its budget stops before coding another row. A
// budget of a byte a pixel or more is seldom reached: the floors are left at 0 for it.
std::vector<size_t> RowFloors(const PictureShape& shape, std::span<const uint8_t> before,
                              std::span<const uint8_t> after, size_t budget, size_t row_header,
                              size_t packet_bytes, size_t pixels_a_packet) {
  std::vector<size_t> floors(static_cast<size_t>(shape.height) + 1, 0);
  if (budget >= after.size()) return floors;
  for (int y = shape.height - 1; y >= 0; --y) {
    const auto row_before = Row(before, shape.width, y);
    const auto row_after = Row(after, shape.width, y);
    size_t changed = 0;
    for (size_t x = 0; x < row_after.size(); ++x) changed += row_before[x] != row_after[x];
    const size_t packets = (changed + pixels_a_packet - 1) / pixels_a_packet;
    floors[static_cast<size_t>(y)] = floors[static_cast<size_t>(y) + 1] +
                                     (changed != 0 ? row_header + packets * packet_bytes : 0);
  }
  return floors;
}

const std::vector<uint8_t>& BlackPicture(size_t pixel_count) {
  thread_local std::vector<uint8_t> black;
  if (black.size() < pixel_count) black.assign(pixel_count, 0);
  return black;
}

// Each coder returns the chunk's whole size (header included), or nullopt when it is larger than
// `budget` or the format cannot hold it; with `out` it also builds the chunk.

std::optional<size_t> LineDelta(const PictureShape& shape, std::span<const uint8_t> before,
                                std::span<const uint8_t> after, size_t budget, Chunk* out) {
  const int width = shape.width;
  auto differs = [&](int y) {
    return !std::ranges::equal(Row(before, width, y), Row(after, width, y));
  };
  int first = 0;
  while (first < shape.height && !differs(first)) ++first;
  if (first == shape.height) return std::nullopt;  // nothing to change: no chunk at all
  int last = shape.height - 1;
  while (!differs(last)) --last;

  size_t bytes = kChunkHeader + 4;
  const std::vector<size_t> floors = RowFloors(shape, before, after, budget, 1, 3, 128);
  std::vector<fli_writer::LineDeltaLine> lines;
  std::vector<LinePacket> packets;
  for (int y = first; y <= last; ++y) {
    if (bytes + floors[static_cast<size_t>(y)] > budget) return std::nullopt;
    const auto row = Row(after, width, y);
    const std::optional<int> line =
        CodeDeltaLine(Row(before, width, y), row, kLineDelta, out ? &packets : nullptr);
    if (!line) return std::nullopt;
    bytes += 1 + static_cast<size_t>(*line);
    if (bytes > budget) return std::nullopt;
    if (!out) continue;
    fli_writer::LineDeltaLine& coded = lines.emplace_back();
    for (const LinePacket& packet : packets) {
      const auto skip = static_cast<uint8_t>(packet.skip);
      coded.push_back(packet.run
                          ? fli_writer::LineDeltaPacket::Fill(skip, packet.units, row[packet.start])
                          : fli_writer::LineDeltaPacket::Literal(skip, UnitsOf(row, packet, 1)));
    }
  }
  if (out) *out = fli_writer::LineDeltaChunk(static_cast<uint16_t>(first), lines);
  return bytes;
}

std::optional<size_t> WordDelta(const PictureShape& shape, std::span<const uint8_t> before,
                                std::span<const uint8_t> after, size_t budget, Chunk* out) {
  const int width = shape.width;
  size_t bytes = kChunkHeader + 2;
  std::vector<fli_writer::WordDeltaLine> lines;
  std::vector<LinePacket> packets;
  uint16_t skipped = 0;
  const std::vector<size_t> floors = RowFloors(shape, before, after, budget, 2, 4, 256);
  for (int y = 0; y < shape.height; ++y) {
    if (bytes + floors[static_cast<size_t>(y)] > budget) return std::nullopt;
    const auto row = Row(after, width, y);
    const std::optional<int> line =
        CodeDeltaLine(Row(before, width, y), row, kWordDelta, out ? &packets : nullptr);
    if (!line) return std::nullopt;
    if (*line == 0) {
      ++skipped;
      continue;
    }
    // The last pixel of an odd-width line is reached by a word ending on it, never by the
    // last-pixel word: ffmpeg's decoder writes that one past the line's end.
    bytes += 2 + (skipped != 0 ? 2 : 0) + static_cast<size_t>(*line);
    if (bytes > budget) return std::nullopt;
    if (out) {
      fli_writer::WordDeltaLine& coded = lines.emplace_back();
      coded.skipped_before = skipped;
      for (const LinePacket& packet : packets) {
        const int count = packet.run ? -packet.units : packet.units;
        coded.packets.push_back({static_cast<uint8_t>(packet.skip), static_cast<int8_t>(count),
                                 UnitsOf(row, packet, 2)});
      }
    }
    skipped = 0;
  }
  if (bytes == kChunkHeader + 2) return std::nullopt;  // nothing changes
  if (out) *out = fli_writer::WordDeltaChunk(lines);
  return bytes;
}

std::optional<size_t> ByteRun(const PictureShape& shape, std::span<const uint8_t> picture,
                              size_t budget, Chunk* out) {
  const ByteRunLimits& limits = shape.format == Format::Fli ? kFliByteRun : kFlcByteRun;
  size_t bytes = kChunkHeader;
  std::vector<fli_writer::ByteRunLine> lines;
  std::vector<LinePacket> packets;
  // Each line takes its count and at least a 2-byte run for every 127 pixels.
  const size_t line_floor = 1 + 2 * ((static_cast<size_t>(shape.width) + 126) / 127);
  for (int y = 0; y < shape.height; ++y) {
    if (bytes + line_floor * static_cast<size_t>(shape.height - y) > budget) return std::nullopt;
    const auto row = Row(picture, shape.width, y);
    const std::optional<int> line = CodeByteRunLine(row, limits, out ? &packets : nullptr);
    if (!line) return std::nullopt;
    bytes += 1 + static_cast<size_t>(*line);
    if (bytes > budget) return std::nullopt;
    if (!out) continue;
    fli_writer::ByteRunLine& coded = lines.emplace_back();
    for (const LinePacket& packet : packets) {
      coded.push_back(packet.run ? fli_writer::ByteRunPacket::Run(packet.units, row[packet.start])
                                 : fli_writer::ByteRunPacket::Literal(UnitsOf(row, packet, 1)));
    }
  }
  if (out) *out = fli_writer::ByteRunChunk(lines);
  return bytes;
}

enum class PixelCoding { None, LineDelta, WordDelta, ByteRun, Copy, Black, BlackLine, BlackWord };

struct Choice {
  PixelCoding coding = PixelCoding::None;
  size_t bytes = kAnyBudget;
  std::vector<Chunk> chunks;  // built already, or empty
};

// The pixel codings tried against the copy, in this order: the delta that usually wins first, so
// that its size cuts the others short.
std::vector<PixelCoding> DeltaCodings(Format format, bool has_before) {
  std::vector<PixelCoding> codings;
  if (has_before) {
    if (format == Format::Flc) codings.push_back(PixelCoding::WordDelta);
    codings.push_back(PixelCoding::LineDelta);
  }
  codings.push_back(PixelCoding::ByteRun);
  codings.push_back(PixelCoding::BlackLine);
  if (format == Format::Flc) codings.push_back(PixelCoding::BlackWord);
  return codings;
}

std::optional<size_t> Code(PixelCoding coding, const PictureShape& shape,
                           std::span<const uint8_t> before, std::span<const uint8_t> after,
                           size_t budget, std::vector<Chunk>* out) {
  Chunk chunk;
  Chunk* const into = out ? &chunk : nullptr;
  const std::span<const uint8_t> black(BlackPicture(after.size()).data(), after.size());
  std::optional<size_t> bytes;
  switch (coding) {
    case PixelCoding::None:
      return 0;
    case PixelCoding::LineDelta:
      bytes = LineDelta(shape, before, after, budget, into);
      break;
    case PixelCoding::WordDelta:
      bytes = WordDelta(shape, before, after, budget, into);
      break;
    case PixelCoding::ByteRun:
      bytes = ByteRun(shape, after, budget, into);
      break;
    case PixelCoding::Copy:
      bytes = kChunkHeader + after.size();
      if (into) chunk = fli_writer::CopyChunk(after);
      break;
    case PixelCoding::Black:
      bytes = kChunkHeader;
      if (into) chunk = fli_writer::BlackChunk();
      break;
    case PixelCoding::BlackLine:
    case PixelCoding::BlackWord: {
      if (budget <= kChunkHeader) return std::nullopt;
      bytes = coding == PixelCoding::BlackLine
                  ? LineDelta(shape, black, after, budget - kChunkHeader, into)
                  : WordDelta(shape, black, after, budget - kChunkHeader, into);
      if (!bytes) return std::nullopt;
      *bytes += kChunkHeader;
      if (out) out->push_back(fli_writer::BlackChunk());
      break;
    }
  }
  if (bytes && out) out->push_back(std::move(chunk));
  return bytes;
}

// The smallest coding; the chunks of the first delta tried, which is the smallest most often, are
// built as it is sized, so that they need not be coded twice.
Choice SmallestCoding(const PictureShape& shape, std::span<const uint8_t> before,
                      std::span<const uint8_t> after) {
  const bool has_before = !before.empty();
  if (has_before && std::ranges::equal(before, after)) return {PixelCoding::None, 0, {}};
  if (std::ranges::all_of(after, [](uint8_t pixel) { return pixel == 0; })) {
    return {PixelCoding::Black, kChunkHeader, {}};
  }
  // ffmpeg reads the rows of an FLC's copy as padded to a multiple of 4 bytes: an FLC whose
  // width is not one gets no copy, the byte run (always possible there) instead.
  Choice best;
  if (shape.format == Format::Fli || shape.width % 4 == 0) {
    best = {PixelCoding::Copy, kChunkHeader + after.size(), {}};
  }
  bool first_try = true;
  for (const PixelCoding coding : DeltaCodings(shape.format, has_before)) {
    // Only a strictly smaller size wins, so each try stops once it reaches the best.
    const size_t budget = best.bytes == kAnyBudget ? kAnyBudget : best.bytes - 1;
    std::vector<Chunk> chunks;
    if (const auto bytes =
            Code(coding, shape, before, after, budget, first_try ? &chunks : nullptr)) {
      best = {coding, *bytes, std::move(chunks)};
    }
    first_try = false;
  }
  return best;
}

}  // namespace

fli_writer::Frame CodeFrame(const PictureShape& shape, std::span<const uint8_t> before,
                            const FilePalette& before_palette, std::span<const uint8_t> after,
                            const FilePalette& after_palette) {
  fli_writer::Frame frame;
  const bool fli = shape.format == Format::Fli;
  if (before.empty()) {
    frame.chunks.push_back(fli ? fli_writer::EncodeFullPalette(after_palette)
                               : fli_writer::EncodeFullPalette256(after_palette));
  } else if (auto palette = fli ? fli_writer::EncodePaletteChange(before_palette, after_palette)
                                : fli_writer::EncodePalette256Change(before_palette,
                                                                     after_palette)) {
    frame.chunks.push_back(std::move(*palette));
  }
  Choice choice = SmallestCoding(shape, before, after);
  if (choice.chunks.empty()) Code(choice.coding, shape, before, after, kAnyBudget, &choice.chunks);
  for (Chunk& chunk : choice.chunks) frame.chunks.push_back(std::move(chunk));
  // Pillow refuses a chunk that starts less than 10 bytes before its frame's end: a short last
  // chunk (black, a tiny byte run) goes before the palette chunk, or else is padded.
  if (!frame.chunks.empty() && frame.chunks.back().TrueSize() < kShortestLastChunk) {
    const uint16_t first = frame.chunks.front().type;
    if (frame.chunks.size() > 1 &&
        (first == fli_writer::kChunkPalette || first == fli_writer::kChunkPalette256)) {
      std::rotate(frame.chunks.begin(), frame.chunks.begin() + 1, frame.chunks.end());
    } else {
      frame.chunks.back().pad.resize(kShortestLastChunk - frame.chunks.back().TrueSize());
    }
  }
  return frame;
}

}  // namespace img2fli
