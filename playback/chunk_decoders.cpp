/*
 * Decodes the payloads of animation chunks: palette packets go to the DAC through the machine's
 * ports, picture chunks into the pixels of a PictureTarget. The functions return how many payload
 * bytes they used, or nullopt when the payload is too short or a run does not fit the picture;
 * packets decoded before such a failure have already taken effect. ApplySharedChunk picks the
 * decoder by chunk type. FillShort and CopyShort check no bounds, so the line decoders test
 * payload and picture before calling them.
 */
#include "playback/chunk_decoders.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace playback {
namespace {

// The 8-bit colour the VGA shows for DAC component v: its low 6 bits, widened.
uint8_t WidenedSixBits(uint8_t value) {
  // Adding 31, half the divisor, rounds to the nearest value: 32 gives 8191 / 63 = 130, and 63
  // gives 255. Bits 6 and 7 are dropped, so 64 counts as 0.
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}

// Packets fill or copy 0 to 128 bytes. For such short, varying lengths the compiler's inline
// memset/memcpy is `rep stos`/`rep movs`, whose start-up costs more than the work; a few
// overlapping word moves do it instead: words from the start, then one word ending exactly at the
// end. Every move lies inside [to, to + count) and [from, from + count), so none touches a byte
// that a byte-by-byte loop would not.
template <size_t kBytes>
struct Word {
  uint8_t bytes[kBytes] = {};
};

// memcpy accepts any alignment, which matters because packets start at arbitrary addresses.
template <size_t kBytes>
Word<kBytes> Load(const uint8_t* from) {
  Word<kBytes> word;
  std::memcpy(word.bytes, from, kBytes);
  return word;
}

template <size_t kBytes>
void Store(uint8_t* to, const Word<kBytes>& word) {
  std::memcpy(to, word.bytes, kBytes);
}

template <size_t kBytes>
Word<kBytes> Repeated(uint8_t value) {
  Word<kBytes> word;
  std::memset(word.bytes, value, kBytes);
  return word;
}

// Two words of kBytes, for kBytes <= count <= 2 * kBytes.
template <size_t kBytes>
void FillPair(uint8_t* to, uint8_t value, size_t count) {
  // With words of 4 and a count of 5, the two stores cover bytes 0-3 and 1-4.
  const Word<kBytes> word = Repeated<kBytes>(value);
  Store(to, word);
  Store(to + count - kBytes, word);
}

template <size_t kBytes>
void CopyPair(uint8_t* to, const uint8_t* from, size_t count) {
  // Both words are read before either is stored, so the tail cannot pick up bytes the head has
  // just written.
  const Word<kBytes> head = Load<kBytes>(from);
  const Word<kBytes> tail = Load<kBytes>(from + count - kBytes);
  Store(to, head);
  Store(to + count - kBytes, tail);
}

// Inlined into the packet loops: the cost of a call showed beside the work of a short packet.
[[gnu::always_inline]] inline void FillShort(uint8_t* to, uint8_t value, size_t count) {
  if (count > 16) {
    const Word<16> word = Repeated<16>(value);
    // For a count of 40 the loop stores at 0 and 16, and the last word covers 24-39. For 32 the
    // loop stops after one word, since the last one starts exactly at 16.
    uint8_t* const last = to + count - 16;
    for (; to < last; to += 16) Store(to, word);
    Store(last, word);
  } else if (count >= 8) {
    FillPair<8>(to, value, count);
  } else if (count >= 4) {
    FillPair<4>(to, value, count);
  } else if (count >= 2) {
    FillPair<2>(to, value, count);
  } else if (count == 1) {
    *to = value;
  }
}

[[gnu::always_inline]] inline void CopyShort(uint8_t* to, const uint8_t* from, size_t count) {
  if (count > 16) {
    const size_t last = count - 16;
    for (size_t at = 0; at < last; at += 16) Store(to + at, Load<16>(from + at));
    Store(to + last, Load<16>(from + last));
  } else if (count >= 8) {
    CopyPair<8>(to, from, count);
  } else if (count >= 4) {
    CopyPair<4>(to, from, count);
  } else if (count >= 2) {
    CopyPair<2>(to, from, count);
  } else if (count == 1) {
    *to = *from;
  }
}

}  // namespace

// A packet is a skip, a colour count and three bytes for each colour.
PayloadBytes ApplyPalettePackets(std::span<const uint8_t> payload, PaletteComponents components) {
  const size_t size = payload.size();
  if (size < 2) return std::nullopt;
  const uint8_t* in = payload.data();
  uint16_t packets = ReadU16(in);
  size_t at = 2;
  uint8_t index = 0;
  while (packets != 0) {
    --packets;
    // The subtraction cannot wrap: `at` moves on only by amounts already checked against the bytes
    // left.
    if (size - at < 2) return std::nullopt;
    // The skip counts from the entry after the previous packet's last colour, and the sum wraps at
    // 256.
    index = static_cast<uint8_t>(index + in[at]);
    const uint8_t count = in[at + 1];
    // A count of 0 means 256 colours, 768 bytes. Adding that 0 to the 8-bit index below has the
    // same effect as adding 256.
    const size_t bytes = (count == 0 ? 256u : count) * 3u;
    if (size - at - 2 < bytes) return std::nullopt;
    const uint8_t first = index;
    index = static_cast<uint8_t>(index + count);
    const uint8_t* colours = in + at + 2;
    at += 2 + bytes;
    // The packet has been checked and stepped over by now, so the result is the same length
    // whether or not the colours are written.
    if (components == PaletteComponents::NotWritten) continue;
    platform::Machine& pc = platform::Pc();
    // One index per packet is enough, as a VGA DAC moves to the next entry after three data
    // writes.
    pc.Out(platform::kPortDacWriteIndex, first);
    if (components == PaletteComponents::AsStored) {
      for (size_t i = 0; i < bytes; ++i) pc.Out(platform::kPortDacData, colours[i]);
    } else {
      for (size_t i = 0; i < bytes; ++i) pc.Out(platform::kPortDacData, WidenedSixBits(colours[i]));
    }
  }
  return at;
}

// The payload starts with the first changed line and the number of lines; each line then has a
// packet count and its packets. An unchanged line in between still takes its count byte, with
// value 0.
PayloadBytes ApplyLineDelta(std::span<const uint8_t> payload, const PictureTarget& picture) {
  const size_t size = payload.size();
  if (size < 4) return std::nullopt;
  const uint8_t* in = payload.data();
  uint16_t lines = ReadU16(in + 2);
  uint8_t* const pixels = picture.pixels;
  size_t line_start = ReadU16(in) * picture.width;
  size_t at = 4;
  while (lines != 0) {
    --lines;
    if (at == size) return std::nullopt;
    uint8_t packets = in[at++];
    size_t position = line_start;
    while (packets != 0) {
      --packets;
      if (size - at < 2) return std::nullopt;
      // The skip is relative to the end of the previous packet. The position is not tested until
      // there are pixels to write.
      position += in[at];
      const auto packet_size = static_cast<int8_t>(in[at + 1]);
      if (packet_size >= 0) {
        const auto count = static_cast<size_t>(packet_size);
        if (size - at - 2 < count) return std::nullopt;
        // A packet of 0 pixels serves to lengthen a skip: 300 pixels take a skip of 255 with no
        // pixels, then one of 45.
        if (count != 0) {
          if (!FitsPicture(picture, position, count)) return std::nullopt;
          CopyShort(pixels + position, in + at + 2, count);
        }
        at += 2 + count;
        position += count;
      } else {
        // The negation is done in int, so -128 gives 128 without overflow; the byte 0xFD is -3,
        // three pixels of the one value that follows.
        const auto count = static_cast<size_t>(-packet_size);
        if (size - at < 3) return std::nullopt;
        if (!FitsPicture(picture, position, count)) return std::nullopt;
        FillShort(pixels + position, in[at + 2], count);
        at += 3;
        position += count;
      }
    }
    line_start += picture.width;
  }
  return at;
}

namespace {

// How a byte-run line ends: after the packet count its first byte gives (FLI), or where the
// picture's width is filled (FLC, see ApplyByteRunToWidth).
enum class ByteRunLines { Counted, FilledToWidth };

// How many of a packet's `count` pixels from `position` the line shows.
template <ByteRunLines kLines>
size_t ShownOfPacket(size_t count, size_t position, size_t line_end) {
  // The caller's loop runs only while position is below line_end, so this cannot wrap. With 3
  // pixels left in the line, a packet of 5 shows 3.
  if constexpr (kLines == ByteRunLines::FilledToWidth) {
    return std::min(count, line_end - position);
  } else {
    return count;
  }
}

template <ByteRunLines kLines>
PayloadBytes ApplyByteRunLines(std::span<const uint8_t> payload, const PictureTarget& picture) {
  const size_t size = payload.size();
  const uint8_t* in = payload.data();
  uint8_t* const pixels = picture.pixels;
  const size_t pixel_count = picture.pixel_count();
  size_t at = 0;
  for (size_t line_start = 0; line_start < pixel_count; line_start += picture.width) {
    if (at == size) return std::nullopt;
    // The count byte is present in both forms and has to be consumed, though FilledToWidth ignores
    // its value.
    uint8_t packets = in[at++];
    size_t position = line_start;
    const size_t line_end = line_start + picture.width;
    for (;;) {
      if constexpr (kLines == ByteRunLines::Counted) {
        if (packets == 0) break;
        --packets;
      } else if (position >= line_end) {
        break;
      }
      // This also ends a FilledToWidth line made of empty packets: they leave position where it is
      // but use up payload.
      if (at == size) return std::nullopt;
      // The sign means the reverse of what it does in ApplyLineDelta: here a positive size repeats
      // one byte and a negative one copies that many.
      const auto packet_size = static_cast<int8_t>(in[at]);
      if (packet_size >= 0) {
        const auto count = static_cast<size_t>(packet_size);
        if (size - at < 2) return std::nullopt;
        const size_t shown = ShownOfPacket<kLines>(count, position, line_end);
        if (shown != 0) {
          if (!FitsPicture(picture, position, shown)) return std::nullopt;
          FillShort(pixels + position, in[at + 1], shown);
        }
        at += 2;
        position += count;
      } else {
        const auto count = static_cast<size_t>(-packet_size);
        if (size - at - 1 < count) return std::nullopt;
        const size_t shown = ShownOfPacket<kLines>(count, position, line_end);
        if (!FitsPicture(picture, position, shown)) return std::nullopt;
        CopyShort(pixels + position, in + at + 1, shown);
        // Steps over the whole packet, including pixels not shown, or the next packet would be
        // read from the middle of this one. Position may end up past line_end, which closes a
        // FilledToWidth line.
        at += 1 + count;
        position += count;
      }
    }
  }
  return at;
}

}  // namespace

PayloadBytes ApplyByteRun(std::span<const uint8_t> payload, const PictureTarget& picture) {
  return ApplyByteRunLines<ByteRunLines::Counted>(payload, picture);
}

PayloadBytes ApplyByteRunToWidth(std::span<const uint8_t> payload, const PictureTarget& picture) {
  return ApplyByteRunLines<ByteRunLines::FilledToWidth>(payload, picture);
}

PayloadBytes ApplyBlack(const PictureTarget& picture) {
  std::memset(picture.pixels, 0, picture.pixel_count());
  // Success with no payload used, as distinct from nullopt.
  return 0;
}

PayloadBytes ApplyCopy(std::span<const uint8_t> payload, const PictureTarget& picture) {
  const size_t pixel_count = picture.pixel_count();
  // A longer payload is accepted; the surplus is left unread, and the returned count shows where
  // it begins.
  if (payload.size() < pixel_count) return std::nullopt;
  std::memcpy(picture.pixels, payload.data(), pixel_count);
  return pixel_count;
}

PayloadBytes ApplySharedChunk(uint16_t type, std::span<const uint8_t> payload,
                              const PictureTarget& picture, PaletteComponents palette) {
  switch (type) {
    case ChunkPalette:
      return ApplyPalettePackets(payload, palette);
    case ChunkLineDelta:
      return ApplyLineDelta(payload, picture);
    case ChunkBlack:
      return ApplyBlack(picture);
    case ChunkByteRun:
      return ApplyByteRun(payload, picture);
    case ChunkCopy:
      return ApplyCopy(payload, picture);
    default:
      // A type not listed leaves picture and palette alone and is no failure; the result is the
      // same 0 that ApplyBlack gives.
      return 0;
  }
}

}  // namespace playback
