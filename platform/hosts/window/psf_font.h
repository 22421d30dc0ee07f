// The 8 x 16 text font of the window host: a PSF1 console font (optionally gzip-compressed) read
// at run time, its glyphs put in code page 437 order through the font's Unicode table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// Where Debian's console-data package puts the font the window shows.
inline constexpr const char* kDefaultTextFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// 256 glyphs of 16 rows, one byte a row, the leftmost pixel in bit 7.
struct Cp437Font {
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
};

// Builds the code page 437 font from the bytes of an uncompressed PSF1 file. The font must be
// 8 x 16 and carry a Unicode table that has a glyph for every character of code page 437.
// On failure returns nothing and says why in `error`.
std::optional<Cp437Font> ParsePsf1Font(std::span<const uint8_t> bytes, std::string& error);

// Reads a PSF1 font file, gzip-compressed or not, and builds the font as above. `error` names
// the file on failure.
std::optional<Cp437Font> LoadPsf1Font(const std::string& path, std::string& error);

}  // namespace platform
