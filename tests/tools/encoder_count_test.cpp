// How many encoders an export runs at once: every processor for ordinary pictures, as many as the
// memory budget holds for huge ones, never none.
#include "tools/fli2png/encoder_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(EncoderCount, EveryProcessorUnlessTheBudgetHoldsFewer) {
  constexpr uint64_t kBudgetMiB = fli2png::kEncoderMemoryBudget >> 20;
  struct Case {
    int width;
    int height;
    uint64_t bytes_per_pixel;
    unsigned processors;
    unsigned encoders;
  };
  const std::vector<Case> cases = {
      {320, 200, 12, 15, 15},               // the usual picture keeps every core
      {320, 200, 12, 256, 256},             // however many there are
      {4096, 4096, 12, 15, 2},              // 192 MiB each: two fit in 512 MiB
      {4096, 4096, 12, 64, 2},              // whatever the core count
      {4096, 4096, 4, 15, 8},               // 64 MiB each
      {4096, 4096, 4, 4, 4},                // fewer processors than the budget holds
      {1024, 1024, kBudgetMiB, 15, 1},      // exactly the budget: one
      {1024, 1024, kBudgetMiB + 1, 15, 1},  // more than the budget: still one
      {65535, 65535, 12, 15, 1},            // the largest FLC picture, without overflow
      {320, 200, 12, 0, 1},                 // the processor count unknown
      {0, 200, 12, 15, 15},                 // no pixels to hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fli2png::EncoderCount(c.width, c.height, c.bytes_per_pixel, c.processors), c.encoders)
        << c.width << "x" << c.height << ", " << c.bytes_per_pixel << " bytes a pixel, "
        << c.processors << " processors";
  }
}

}  // namespace
