// The FLC frame decoder on arbitrary frame data at an arbitrary picture size. Input: width and
// height (16 bits each, little-endian, taken modulo 4,096 plus 1: every side a file may have), the
// chunk count (16 bits), then the frame data. A picture of more than kPixelBudget pixels has its
// height cut to fit, so that each run stays quick and small: 4,096 columns are still reached (with
// 256 rows), and 4,096 rows (with at most 256 columns). The picture is a heap block of exactly
// width x height bytes, so a write past it is the sanitizer's to see.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "playback/flc_format.h"
#include "playback/flc_frame_decoder.h"
#include "playback/fli_format.h"

namespace {

constexpr size_t kPixelBudget = size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::HeadlessPc* const pc = new platform::HeadlessPc();  // one machine per process
  if (size < 6) return 0;
  const size_t width = playback::ReadU16(data) % playback::kFlcMaxSide + 1;
  const size_t height =
      std::min<size_t>(playback::ReadU16(data + 2) % playback::kFlcMaxSide + 1, kPixelBudget / width);
  const uint16_t chunk_count = playback::ReadU16(data + 4);
  std::vector<uint8_t> pixels(width * height);
  // The frame data is copied to a block of its own size: a read past it is the sanitizer's too.
  const std::vector<uint8_t> frame(data + 6, data + size);
  playback::DecodeFlcFrame(frame, chunk_count, {pixels.data(), width, height});
  if (pc->machine().InterruptsMasked()) {
    std::fprintf(stderr, "interrupts left masked\n");
    std::abort();
  }
  return 0;
}
