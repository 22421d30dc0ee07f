// The page's decoding speed: plays FILE once as fli2png does (the system's own player on a
// headless machine, no real-time waits, no pictures written), compiled as the page is, and run
// by Node.js's WebAssembly engine (V8, as in chromium). The file is first copied into the
// program's memory file system, where the page keeps its files too; the second of two passes is
// timed.
//
//   node page_decode.js FILE      prints "FRAMES frames in MS ms"
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tools/fli2png/frame_render.h"

namespace {

// Copies the host's file `path` (Node.js's file system) to `kept` in the program's memory.
// clang-format off
EM_JS(int, keep_in_memory, (const char* path, const char* kept), {
  try {
    FS.writeFile(UTF8ToString(kept), require('fs').readFileSync(UTF8ToString(path)));
    return 1;
  } catch (error) {
    console.error('page_decode: ' + UTF8ToString(path) + ': ' + error.message);
    return 0;
  }
});
// clang-format on

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_decode FILE\n");
    return 2;
  }
  const std::string kept = "/animation.fli";
  if (!keep_in_memory(argv[1], kept.c_str())) return 1;
  uint64_t checksum = 0;
  const auto play = [&] {
    return fli2png::RenderFrames(kept, [&](const fli2png::ShownFrame& frame) {
      checksum += frame.pixels[static_cast<size_t>(frame.record_number) % frame.pixels.size()];
      return true;
    });
  };
  // V8 first runs WebAssembly as compiled in haste and swaps in its optimised code while it
  // runs, at a moment that varies from run to run; a page that plays for more than a moment runs
  // the optimised code. The untimed first pass lets the timed one run that.
  play();
  const auto start = std::chrono::steady_clock::now();
  const fli2png::RenderOutcome outcome = play();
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
