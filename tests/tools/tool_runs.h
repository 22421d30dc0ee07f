// Helpers of the tools' suites: a temporary folder, running a program to its end with its output
// kept, and reading the pictures that fli2png and ffmpeg give.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools_test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs `arguments` (the program first) through the shell, each argument quoted.
CommandResult RunCommand(const std::vector<std::string>& arguments);

using Rgb = std::array<uint8_t, 3>;

// One picture: width x height palette indices and the 256 colours they stand for.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::array<Rgb, 256> palette{};
};

// An 8-bit indexed PNG with a palette of 256 entries; fails the calling test (and returns an
// empty picture) for anything else.
IndexedPicture ReadIndexedPng(const std::filesystem::path& path);

// The PNGs that fli2png wrote into `folder`, 0001.png on, in order.
std::vector<std::filesystem::path> NumberedPngs(const std::filesystem::path& folder);

}  // namespace tools_test
