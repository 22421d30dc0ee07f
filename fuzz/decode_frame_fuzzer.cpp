// DecodeFrame on arbitrary frame data. Input: the chunk count (16 bits, little-endian), then the
// frame data, at most 65,528 bytes as the player's buffer holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz/frame_buffer_guard.h"
#include "platform/hosts/headless/headless_host.h"
#include "playback/fli_format.h"
#include "playback/frame_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::HeadlessPc* const pc = new platform::HeadlessPc();  // one machine per process
  if (size < 2) return 0;
  const auto chunk_count = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const size_t frame_bytes = std::min(size - 2, playback::kFrameBufferBytes);

  fuzz::ArmFrameBufferGuard(pc->machine());
  // The input buffer ends where the frame data ends, so a read past it is the sanitizer's to see.
  playback::DecodeFrame(std::span<const uint8_t>(data + 2, frame_bytes), chunk_count);
  fuzz::CheckFrameBufferGuard(pc->machine());
  if (pc->machine().InterruptsMasked()) {
    std::fprintf(stderr, "interrupts left masked\n");
    std::abort();
  }
  return 0;
}
