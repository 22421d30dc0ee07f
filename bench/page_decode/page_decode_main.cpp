// The page's decoding speed: plays FILE once as fli2png does (the system's own player on a
// headless machine, no real-time waits, no pictures written), compiled as the page is, and run
// by Node.js's WebAssembly engine (V8, as in chromium).
//
//   node page_decode.js FILE      prints "FRAMES frames in MS ms"
#include <chrono>
#include <cstdio>

#include "tools/fli2png/frame_render.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_decode FILE\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  uint64_t checksum = 0;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(argv[1], [&](const fli2png::ShownFrame& frame) {
        checksum += frame.pixels[static_cast<size_t>(frame.record_number) % frame.pixels.size()];
        return true;
      });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (outcome.result != fli2png::RenderResult::Played) {
    std::fprintf(stderr, "page_decode: %s was not played whole\n", argv[1]);
    return 1;
  }
  std::printf("%u frames in %.1f ms (checksum %llu)\n", outcome.frames_shown, ms,
              static_cast<unsigned long long>(checksum));
  return 0;
}
