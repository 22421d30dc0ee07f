// The VGA window is 64 KiB but the picture only its first 64,000 bytes: a write past pixel 63,999
// lands in memory that is still the machine's, where the address sanitizer cannot see it. The
// guard fills those last 1,536 bytes with a pattern and aborts when one of them has changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"

namespace fuzz {

inline constexpr uint8_t kGuardByte = 0xA5;

inline void ArmFrameBufferGuard(platform::Machine& machine) {
  uint8_t* window = machine.FrameBuffer();
  for (size_t i = platform::kFrameBufferBytes; i < platform::kVgaWindowBytes; ++i) {
    window[i] = kGuardByte;
  }
}

// `expected`: the byte the guard area should hold (kGuardByte, or 0 right after a mode set).
inline void CheckFrameBufferGuard(platform::Machine& machine, uint8_t expected = kGuardByte) {
  const uint8_t* window = machine.FrameBuffer();
  for (size_t i = platform::kFrameBufferBytes; i < platform::kVgaWindowBytes; ++i) {
    if (window[i] != expected) {
      std::fprintf(stderr, "write past the picture at offset %zu\n", i);
      std::abort();
    }
  }
}

}  // namespace fuzz
