// Reading the window's text font from the console font files Debian installs.
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/hosts/window/psf_font.h"

namespace platform {

namespace {

// Console fonts are a few kilobytes; anything far beyond is not one.
constexpr size_t kMaxFontBytes = 1 << 20;

}  // namespace

std::optional<Cp437Font> LoadPsfFont(const std::string& path, std::string& error) {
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
  std::optional<Cp437Font> font = ParsePsfFont(bytes, why);
  if (!font) error = "cannot use the font " + path + ": " + why;
  return font;
}

std::vector<std::string> TextFontCandidates() {
  std::vector<std::string> candidates;
  for (const char* folder : {"/usr/share/consolefonts", "/usr/share/kbd/consolefonts"}) {
    for (const char* extension : {".psf.gz", ".psfu.gz", ".psf", ".psfu"}) {
      candidates.push_back(std::string(folder) + "/default8x16" + extension);
    }
  }
  return candidates;
}

std::optional<Cp437Font> LoadTextFont(std::span<const std::string> candidates, std::string& error) {
  std::string looked_for;
  std::string unusable;
  for (const std::string& path : candidates) {
    looked_for += (looked_for.empty() ? "" : ", ") + path;
    // A file that is not there is only named; one that is there says what is wrong with it.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) continue;
    std::string why;
    std::optional<Cp437Font> font = LoadPsfFont(path, why);
    if (font) return font;
    unusable += "; " + why;
  }
  error = "no usable 8 x 16 console font (looked for " + looked_for + ")" + unusable;
  return std::nullopt;
}

}  // namespace platform
