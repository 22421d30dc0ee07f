// img2fli's GIF and PNG readers on arbitrary bytes: a PNG when the input starts with the PNG
// signature, else a GIF. Every input either gives pictures of the size the file states, one for
// each delay of a GIF, or is refused with a reason (InputError); anything else (another exception,
// a picture of the wrong size, a crash or a leak) is a fault. A GIF whose colours were counted as
// fitting one palette must show no colour outside it (checked on pictures of up to 2^16 pixels).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_set>

#include "tools/img2fli/picture_readers.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void CheckShape(const img2fli::SourcePicture& picture, int width, int height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (picture.width != width || picture.height != height) Fail("a picture of another size");
  if (picture.pixels.size() != pixels * (picture.paletted ? 1 : 3)) Fail("pixels of another count");
  if (picture.palette_size < 0 || picture.palette_size > 256) Fail("a palette beyond 256 entries");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::span<const uint8_t> bytes(data, size);
  try {
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
      const img2fli::SourcePicture picture = img2fli::ReadPngBytes(bytes, "input.png");
      if (picture.width < 1 || picture.height < 1 || picture.width > img2fli::kMaxSide ||
          picture.height > img2fli::kMaxSide) {
        Fail("a PNG picture beyond the sides an FLC may have");
      }
      CheckShape(picture, picture.width, picture.height);
      return 0;
    }
    img2fli::GifFrames frames;
    size_t handed = 0;
    std::unordered_set<uint32_t> kept;  // the colours counted
    frames.on_frame = [&](size_t index, const img2fli::SourcePicture& picture) {
      if (index != handed++) Fail("GIF frames out of order");
      if (index >= frames.delays_ms.size()) Fail("a GIF frame without a delay");
      if (frames.colours && frames.colours->size() > 256) Fail("more than 256 colours kept");
      CheckShape(picture, frames.width, frames.height);
      if (frames.colours && picture.pixels.size() <= 3 * (size_t{1} << 16)) {
        if (kept.empty()) kept.insert(frames.colours->begin(), frames.colours->end());
        for (size_t at = 0; at + 3 <= picture.pixels.size(); at += 3) {
          const uint32_t key = uint32_t{picture.pixels[at]} << 16 |
                               uint32_t{picture.pixels[at + 1]} << 8 | picture.pixels[at + 2];
          if (!kept.contains(key)) Fail("a GIF colour outside the one palette counted");
        }
      }
    };
    img2fli::ReadGifBytes(bytes, "input.gif", frames);
    if (handed == 0 || handed != frames.delays_ms.size()) Fail("GIF frames not all handed over");
  } catch (const img2fli::InputError& refused) {
    if (std::strlen(refused.what()) == 0) Fail("a refusal without a reason");
  }
  return 0;
}
