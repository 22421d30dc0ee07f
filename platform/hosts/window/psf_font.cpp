/*
 * Turns the bytes of a PSF console font into 256 bitmaps in code page 437 order. ParsePsfFont
 * picks a reader by the magic bytes; the reader checks the header and fills a FontLayout with
 * where the bitmaps start and which glyph shows each code point. The last loop then looks up the
 * code point of each byte value and copies 16 rows. Bounds are checked once, in the readers, and
 * the copy relies on that. One missing character fails the whole font.
 */
#include "platform/hosts/window/psf_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;
constexpr size_t kPsf1HeaderBytes = 4;

constexpr std::array<uint8_t, 4> kPsf2Magic = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSequence = 0xFE;
constexpr size_t kPsf2HeaderBytes = 32;

// Where a font's glyphs are and which glyph shows which code point.
struct FontLayout {
  size_t glyphs_start = 0;
  size_t glyph_count = 0;
  std::unordered_map<char32_t, size_t> glyph_of;  // the first glyph that claims a code point
};

// PSF1: a glyph's entry is a list of 16-bit code points, then optional FFFEh-led sequences,
// ended by FFFFh.
bool ReadPsf1(std::span<const uint8_t> bytes, FontLayout& layout, std::string& error) {
  // The caller has already made sure of four bytes, so the header can be read without a check
  // here.
  const uint8_t mode = bytes[2];
  if (bytes[3] != kGlyphHeight) {
    error = "the font is not 8 x 16";
    return false;
  }
  // Either flag is enough, as both announce the table behind the glyphs.
  if ((mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) == 0) {
    error = "the font has no Unicode table";
    return false;
  }
  layout.glyphs_start = kPsf1HeaderBytes;
  layout.glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  // With 256 glyphs the table starts at 4 + 256 * 16 = 4100, with 512 at 8196.
  const size_t table_start = kPsf1HeaderBytes + layout.glyph_count * kGlyphHeight;
  if (bytes.size() < table_start) {
    error = "the font is cut short";
    return false;
  }
  size_t glyph = 0;
  bool in_sequences = false;
  // An odd last byte is ignored, and a table that ends early leaves its remaining glyphs without
  // code points instead of failing.
  for (size_t at = table_start; at + 1 < bytes.size() && glyph < layout.glyph_count; at += 2) {
    // Low byte first: 00h 25h gives 2500h.
    const uint16_t value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (value == kPsf1Separator) {
      ++glyph;
      in_sequences = false;
    } else if (value == kPsf1StartSequence) {
      in_sequences = true;
    } else if (!in_sequences) {
      // try_emplace keeps the earlier glyph when a later one lists the same code point. Sequence
      // members are skipped, since they stand for a combination and not for one character.
      layout.glyph_of.try_emplace(value, glyph);
    }
  }
  return true;
}

// Needs four bytes from `at` on. Each byte is widened to unsigned first, because a byte of 80h or
// more shifted by 24 would not fit an int.
uint32_t U32At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The UTF-8 character at `at` (advanced past it), or nothing for a byte that starts none (then
// `at` moves one byte on).
std::optional<char32_t> NextUtf8(std::span<const uint8_t> bytes, size_t& at) {
  const uint8_t lead = bytes[at++];
  if (lead < 0x80) return lead;
  size_t size = 0;
  char32_t code_point = 0;
  // C0h and C1h are left out, as they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code_point = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (size_t i = 1; i < size; ++i) {
    // The byte that breaks a character is not consumed, so a separator after a truncated character
    // still ends the glyph's entry in ReadPsf2.
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return std::nullopt;
    // E2h 94h 80h: 2 from the lead, then 2 * 64 + 14h = 94h, then 94h * 64 + 0 = 2500h.
    code_point = (code_point << 6) | (bytes[at++] & 0x3F);
  }
  return code_point;
}

// PSF2: a little-endian header of eight 32-bit fields; a glyph's table entry is UTF-8 code
// points, then optional FEh-led sequences, ended by FFh.
bool ReadPsf2(std::span<const uint8_t> bytes, FontLayout& layout, std::string& error) {
  if (bytes.size() < kPsf2HeaderBytes) {
    error = "the font is cut short";
    return false;
  }
  const uint32_t header_size = U32At(bytes, 8);
  const uint32_t flags = U32At(bytes, 12);
  const uint32_t length = U32At(bytes, 16);
  const uint32_t char_size = U32At(bytes, 20);
  const uint32_t height = U32At(bytes, 24);
  const uint32_t width = U32At(bytes, 28);
  // char_size must be 16 too, because ParsePsfFont steps through the glyphs by kGlyphHeight.
  if (width != kGlyphWidth || height != kGlyphHeight || char_size != kGlyphHeight) {
    error = "the font is not 8 x 16";
    return false;
  }
  if ((flags & kPsf2HasUnicodeTable) == 0) {
    error = "the font has no Unicode table";
    return false;
  }
  // 64-bit sums: the header's fields are the file's to choose.
  if (header_size < kPsf2HeaderBytes) {
    error = "the font's header size is wrong";
    return false;
  }
  const uint64_t table_start = uint64_t{header_size} + uint64_t{length} * char_size;
  if (table_start > bytes.size()) {
    error = "the font is cut short";
    return false;
  }
  // The header may be longer than 32 bytes, so the glyphs start where it says it ends.
  layout.glyphs_start = header_size;
  layout.glyph_count = length;
  size_t glyph = 0;
  bool in_sequences = false;
  // The loop has no step of its own: every branch moves `at` on by at least one byte. NextUtf8
  // also runs inside sequences, where its result is dropped but the advance is needed.
  for (size_t at = static_cast<size_t>(table_start);
       at < bytes.size() && glyph < layout.glyph_count;) {
    // FEh and FFh never occur in UTF-8, so testing for them before decoding cannot split a
    // character.
    if (bytes[at] == kPsf2Separator) {
      ++at;
      ++glyph;
      in_sequences = false;
    } else if (bytes[at] == kPsf2StartSequence) {
      ++at;
      in_sequences = true;
    } else if (const std::optional<char32_t> code_point = NextUtf8(bytes, at);
               code_point && !in_sequences) {
      layout.glyph_of.try_emplace(*code_point, glyph);
    }
  }
  return true;
}

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

}  // namespace

std::optional<Cp437Font> ParsePsfFont(std::span<const uint8_t> bytes, std::string& error) {
  FontLayout layout;
  if (bytes.size() >= kPsf1HeaderBytes && bytes[0] == kPsf1Magic0 && bytes[1] == kPsf1Magic1) {
    if (!ReadPsf1(bytes, layout, error)) return std::nullopt;
  } else if (bytes.size() >= kPsf2Magic.size() &&
             std::equal(kPsf2Magic.begin(), kPsf2Magic.end(), bytes.begin())) {
    if (!ReadPsf2(bytes, layout, error)) return std::nullopt;
  } else {
    error = "not a PSF console font";
    return std::nullopt;
  }
  if (layout.glyph_of.empty()) {
    error = "the font's Unicode table is empty";
    return std::nullopt;
  }

  Cp437Font font;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = Cp437ToUnicode(static_cast<uint8_t>(byte));
    const auto it = layout.glyph_of.find(code_point);
    if (it == layout.glyph_of.end()) {
      error = "the font has no glyph for " + CodePointName(code_point) + " of code page 437";
      return std::nullopt;
    }
    // In range because the glyph number is below glyph_count and the reader found room for all the
    // glyphs. Glyph 65 of a PSF1 font starts at 4 + 65 * 16 = 1044.
    const size_t from = layout.glyphs_start + it->second * kGlyphHeight;
    std::memcpy(font.glyphs[static_cast<size_t>(byte)].data(), bytes.data() + from, kGlyphHeight);
  }
  return font;
}

}  // namespace platform
