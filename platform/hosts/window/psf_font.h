// The 8 x 16 text font of the window host: a PSF console font (PSF1 or PSF2, optionally
// gzip-compressed) read at run time, its glyphs put in code page 437 order through the font's
// Unicode table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// 256 glyphs of 16 rows, one byte a row, the leftmost pixel in bit 7.
struct Cp437Font {
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
};

// Builds the code page 437 font from the bytes of an uncompressed PSF1 or PSF2 file. The font
// must be 8 x 16 and carry a Unicode table that has a glyph for every character of code page 437.
// On failure returns nothing and says why in `error`.
std::optional<Cp437Font> ParsePsfFont(std::span<const uint8_t> bytes, std::string& error);

// Reads a PSF font file, gzip-compressed or not, and builds the font as above. `error` names
// the file on failure.
std::optional<Cp437Font> LoadPsfFont(const std::string& path, std::string& error);

// Where Debian's console-data and kbd put the PC's own 8 x 16 font, in the order they are tried:
// /usr/share/consolefonts and kbd's older /usr/share/kbd/consolefonts, each as default8x16 with
// .psf.gz, .psfu.gz, .psf and .psfu.
std::vector<std::string> TextFontCandidates();

// The first of `candidates` that loads. When none does, `error` lists the files looked for and
// says why each one that is there could not be used.
std::optional<Cp437Font> LoadTextFont(std::span<const std::string> candidates, std::string& error);

}  // namespace platform
