// The chunk kinds that FLI and FLC files have in common (palette packets, line delta, black, byte
// run, copy), applied to a picture of any size, and the walk from one chunk to the next that both
// formats' frame decoders take. Internal to the playback library.
//
// Pixel positions are linear, as on the VGA: a packet that runs past the last column goes on at the
// start of the next row. A chunk decoder returns the bytes its payload took, or nullopt when the
// payload would read past its bytes or write past the picture's last pixel; the frame is then
// dropped from that packet on, and what came before stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "playback/fli_format.h"

namespace playback {

struct PictureTarget {
  uint8_t* pixels = nullptr;
  size_t width = 0;
  size_t height = 0;
  size_t pixel_count() const { return width * height; }
};

using PayloadBytes = std::optional<size_t>;

// How palette components reach the DAC: as they stand, or widened from 6 to 8 bits for a DAC that
// shows all 8 (((v AND 63) x 255 + 31) / 63, the colour the VGA shows for v); or not at all, for
// a frame that is only measured.
enum class PaletteComponents { AsStored, SixBitsWidened, NotWritten };

// Palette packets: a 16-bit packet count, then packets of skip, count (0: 256) and count x 3
// components, written to the DAC ports.
PayloadBytes ApplyPalettePackets(std::span<const uint8_t> payload, PaletteComponents components);
PayloadBytes ApplyLineDelta(std::span<const uint8_t> payload, const PictureTarget& picture);
PayloadBytes ApplyBlack(const PictureTarget& picture);
PayloadBytes ApplyByteRun(std::span<const uint8_t> payload, const PictureTarget& picture);
// The byte run as FLC files have it: each line's first byte is stepped over and the line ends
// where the width is filled, a packet past it cut at the line's end. Writers keep only the low 8
// bits of a line's packet count, which a line wider than the VGA's outgrows, so every FLC reader
// fills the line instead.
PayloadBytes ApplyByteRunToWidth(std::span<const uint8_t> payload, const PictureTarget& picture);
PayloadBytes ApplyCopy(std::span<const uint8_t> payload, const PictureTarget& picture);
// Any of the kinds above by its type, the palette packets' components as `palette` says; 0 for a
// kind that is not one of them (the walk steps over it by its size).
PayloadBytes ApplySharedChunk(uint16_t type, std::span<const uint8_t> payload,
                              const PictureTarget& picture, PaletteComponents palette);

// True when `count` pixels from `position` lie inside the picture.
inline bool FitsPicture(const PictureTarget& picture, size_t position, size_t count) {
  const size_t total = picture.pixel_count();
  return position <= total && count <= total - position;
}

// Applies `chunk_count` chunks of `data` in turn with `apply(type, payload)`, which returns what
// the payload took (0 for a kind it does not know). The next chunk starts at the chunk's start plus
// its stated size when that covers the header and the payload and stays inside the frame data
// (chunks padded to an even size and unknown kinds are stepped over whole); otherwise right where
// the payload ended. The walk ends at the first chunk that breaks a limit; true when it took every
// chunk whole.
template <typename ApplyChunk>
bool WalkChunks(std::span<const uint8_t> data, uint16_t chunk_count, ApplyChunk&& apply) {
  size_t at = 0;
  while (chunk_count != 0) {
    --chunk_count;
    if (data.size() - at < FliChunkHeader::kBytes) return false;
    const FliChunkHeader header =
        FliChunkHeader::FromBytes(data.subspan(at).first<FliChunkHeader::kBytes>());
    const PayloadBytes payload = apply(header.Type, data.subspan(at + FliChunkHeader::kBytes));
    if (!payload) return false;
    const size_t taken = FliChunkHeader::kBytes + *payload;
    const bool size_holds = header.Size >= taken && header.Size <= data.size() - at;
    at += size_holds ? header.Size : taken;
  }
  return true;
}

}  // namespace playback
