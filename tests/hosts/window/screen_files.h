// Files the window tests pass between their programs: PNG pictures and text-screen dumps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/window/rgb_image.h"
#include "platform/machine.h"

namespace window_test {

// A text screen as the machine held it: 80 x 25 (character, attribute) pairs and the cursor.
struct TextDump {
  std::vector<uint8_t> cells;  // 4,000 bytes
  int cursor_column = 0;       // 0-based
  int cursor_row = 0;
  bool cursor_visible = false;
};

TextDump TakeTextDump(platform::Machine& machine);
bool WriteTextDump(const std::string& path, const TextDump& dump);
std::optional<TextDump> ReadTextDump(const std::string& path);

// Any PNG, or a binary PPM (P6, maximum 255) such as `convert ... ppm:` writes, as 0x00RRGGBB
// pixels.
std::optional<platform::RgbImage> ReadPicture(const std::string& path);
bool WritePng(const std::string& path, const platform::RgbImage& image);

}  // namespace window_test
