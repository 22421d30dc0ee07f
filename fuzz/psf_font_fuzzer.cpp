// The window's font reader on the bytes of an arbitrary uncompressed file: PSF1 or PSF2 headers,
// glyphs and Unicode tables of any shape. A font is built or refused with a reason; the
// sanitizers see any read outside the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/hosts/window/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto font = platform::ParsePsfFont(std::span<const uint8_t>(data, size), error);
  if (!font && error.empty()) {
    std::fprintf(stderr, "a font refused without a reason\n");
    std::abort();
  }
  return 0;
}
