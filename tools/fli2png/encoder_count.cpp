/*
 * Divides a fixed memory budget by one encoder's need, within one and the processor count.
 */
#include "tools/fli2png/encoder_count.h"

#include <algorithm>
#include <thread>

namespace fli2png {

unsigned EncoderCount(int width, int height, uint64_t bytes_per_pixel, unsigned processors) {
  // hardware_concurrency may return 0, which counts as one.
  const uint64_t most = std::max(1u, processors);
  const uint64_t need = uint64_t{static_cast<uint32_t>(std::max(width, 0))} *
                        static_cast<uint32_t>(std::max(height, 0)) * bytes_per_pixel;
  if (need == 0) return static_cast<unsigned>(most);
  // 4096 x 4096 at 8 bytes per pixel needs 128 MB, so at most four run.
  return static_cast<unsigned>(std::clamp<uint64_t>(kEncoderMemoryBudget / need, 1, most));
}

unsigned EncoderCount(int width, int height, uint64_t bytes_per_pixel) {
  return EncoderCount(width, height, bytes_per_pixel, std::thread::hardware_concurrency());
}

}  // namespace fli2png
