// How many encoders of an export run at once: one per processor, but on huge pictures only as
// many as a fixed budget holds the working space of (the pictures each has waiting and in work,
// the compressed bytes), and at least one. A 320 x 200 animation keeps every core; a 4096 x 4096
// one stays within a few hundred MB however many cores the machine has.
#pragma once

#include <cstdint>

namespace fli2png {

inline constexpr uint64_t kEncoderMemoryBudget = uint64_t{512} << 20;

// For pictures of width x height, each encoder needing `bytes_per_pixel` of working space per
// pixel.
unsigned EncoderCount(int width, int height, uint64_t bytes_per_pixel, unsigned processors);
// The same on this machine's processors.
unsigned EncoderCount(int width, int height, uint64_t bytes_per_pixel);

}  // namespace fli2png
