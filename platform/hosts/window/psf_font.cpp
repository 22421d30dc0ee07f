#include "platform/hosts/window/psf_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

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
// Console fonts are a few kilobytes; anything far beyond is not one.
constexpr size_t kMaxFontBytes = 1 << 20;

}  // namespace

std::optional<Cp437Font> ParsePsf1Font(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() < kPsf1HeaderBytes || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1) {
    error = "not a PSF1 console font";
    return std::nullopt;
  }
  const uint8_t mode = bytes[2];
  const size_t glyph_bytes = bytes[3];
  if (glyph_bytes != kGlyphHeight) {
    error = "the font is not 8 x 16";
    return std::nullopt;
  }
  if ((mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) == 0) {
    error = "the font has no Unicode table";
    return std::nullopt;
  }
  const size_t glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  const size_t table_start = kPsf1HeaderBytes + glyph_count * glyph_bytes;
  if (bytes.size() < table_start) {
    error = "the font is cut short";
    return std::nullopt;
  }

  // Code point -> glyph; the first glyph that claims a code point keeps it. A glyph's entry is a
  // list of single code points, then optional FFFEh-led sequences, ended by FFFFh.
  std::unordered_map<char32_t, size_t> glyph_of;
  size_t glyph = 0;
  bool in_sequences = false;
  for (size_t at = table_start; at + 1 < bytes.size() && glyph < glyph_count; at += 2) {
    const uint16_t value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (value == kPsf1Separator) {
      ++glyph;
      in_sequences = false;
    } else if (value == kPsf1StartSequence) {
      in_sequences = true;
    } else if (!in_sequences) {
      glyph_of.try_emplace(value, glyph);
    }
  }
  if (glyph_of.empty()) {
    error = "the font's Unicode table is empty";
    return std::nullopt;
  }

  const auto find = [&](char32_t code_point) -> std::optional<size_t> {
    const auto it = glyph_of.find(code_point);
    if (it == glyph_of.end()) return std::nullopt;
    return it->second;
  };
  // A character the font lacks shows as its replacement glyph, or '?', rather than nothing.
  const std::optional<size_t> fallback = find(U'\uFFFD') ? find(U'\uFFFD') : find(U'?');

  Cp437Font font;
  for (int byte = 0; byte < 256; ++byte) {
    const std::optional<size_t> index = find(Cp437ToUnicode(static_cast<uint8_t>(byte)));
    if (!index && !fallback) continue;  // stays blank
    const size_t from = kPsf1HeaderBytes + index.value_or(fallback.value_or(0)) * glyph_bytes;
    std::memcpy(font.glyphs[static_cast<size_t>(byte)].data(), bytes.data() + from, glyph_bytes);
  }
  return font;
}

std::optional<Cp437Font> LoadPsf1Font(const std::string& path, std::string& error) {
  // gzread reads plain files as they are, so both forms load alike.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open the font " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 8192> chunk{};
  bool failed = false;
  for (;;) {
    const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > kMaxFontBytes) {
      failed = true;
      break;
    }
  }
  gzclose(file);
  if (failed) {
    error = "cannot read the font " + path + ": the file is damaged";
    return std::nullopt;
  }
  std::string why;
  std::optional<Cp437Font> font = ParsePsf1Font(bytes, why);
  if (!font) error = "cannot use the font " + path + ": " + why;
  return font;
}

}  // namespace platform
