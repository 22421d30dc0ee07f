// img2fli's work from a command line already parsed: read the inputs, code the file, write it
// whole. Messages go to `errors`, each line starting "img2fli: ".
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/img2fli/frame_coder.h"

namespace img2fli {

struct ConversionRequest {
  std::vector<std::string> inputs;  // PNG files, or one GIF, FLI or FLC
  std::string output;
  Format format = Format::Fli;
  std::optional<uint32_t> speed_jiffies;  // --speed
  std::optional<uint32_t> speed_ms;       // --ms
};

inline constexpr uint32_t kDefaultJiffies = 5;
inline constexpr uint32_t kDefaultMs = 70;

// The exit code: 0 once the file is written, 1 when an input cannot be made into it or the file
// cannot be written (nothing is left at `output` then).
int Convert(const ConversionRequest& request, std::ostream& errors);

}  // namespace img2fli
