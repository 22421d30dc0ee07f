// Re-encoding the 10,000-frame bench file (bench/fli2png_vs_ffmpeg/make_long_animation.cpp: byte-
// run key frames, line deltas of moving discs, palette turns), single-threaded: img2fli's whole
// run (playback, palette mapping, exact coding, the file written) against the project's own FLI
// writer coding the same pictures with its greedy packets, and the playback alone that both
// start from. Frames per second (items) and the file's size against the original (size_ratio).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/fli2png/frame_render.h"
#include "tools/fli_writer/fli_writer.h"
#include "tools/img2fli/conversion.h"

namespace {

namespace fs = std::filesystem;

// This count goes to the generator, limits the records the writer benchmark takes, and scales the
// frame rate in Report, so all three must agree.
constexpr int kFrames = 10000;

// The folder is made on the first call and shared by all later ones. mkdtemp replaces the X
// characters in place, so the pattern must be a writable string and the path is built from it only
// afterwards.
const fs::path& Work() {
  static const fs::path work = [] {
    std::string pattern = (fs::temp_directory_path() / "img2fli-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return work;
}

// The first call runs the generator and later calls only return the path. main makes that first
// call before the benchmarks start, which keeps the generation out of their times.
const fs::path& LongAnimation() {
  static const fs::path file = [] {
    const fs::path path = Work() / "long.fli";
    const std::string command = std::string(MAKE_LONG_ANIMATION_PATH) + " " + path.string() +
                                " " + std::to_string(kFrames);
    if (std::system(command.c_str()) != 0) std::abort();
    return path;
  }();
  return file;
}

// A size_ratio of 1 means as large as the source file, and less than 1 means smaller. Items are
// iterations times 10,000 frames.
void Report(benchmark::State& state, uintmax_t bytes) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
  state.counters["size_ratio"] = static_cast<double>(bytes) /
                                 static_cast<double>(fs::file_size(LongAnimation()));
}

// Every iteration writes the same output path, so the size read after the loop is that of the last
// run.
void Img2fliReencode(benchmark::State& state) {
  img2fli::ConversionRequest request;
  request.inputs = {LongAnimation().string()};
  request.output = (Work() / "img2fli.fli").string();
  for (auto _ : state) {
    std::ostringstream errors;
    if (img2fli::Convert(request, errors) != 0) state.SkipWithError(errors.str().c_str());
  }
  Report(state, fs::file_size(request.output));
}

// Plays the file and codes each picture against the one before it, carrying the previous picture
// and palette from one callback to the next.
void WriterReencode(benchmark::State& state) {
  uintmax_t bytes = 0;
  for (auto _ : state) {
    // These live inside the loop so that each iteration starts again with an empty previous
    // picture and therefore a first frame.
    fli_writer::Picture before;
    fli_writer::Palette before_palette{};
    fli_writer::Animation animation;
    fli2png::RenderFrames(LongAnimation().string(), [&](const fli2png::ShownFrame& frame) {
      // Records past the frame count leave here before anything is added to the animation.
      if (frame.record_number > kFrames) return false;
      fli_writer::Palette palette{};
      for (size_t i = 0; i < 256; ++i) {
        const auto& colour = (*frame.colours)[i];
        // Turns 8-bit levels into the 0 to 63 range of the palette. Adding 127, about half the
        // divisor, rounds to the nearest level: 4 gives (252 + 127) / 255 = 1, 2 gives 253 / 255 =
        // 0, and 255 gives 63.
        palette[i] = {static_cast<uint8_t>((colour[0] * 63 + 127) / 255),
                      static_cast<uint8_t>((colour[1] * 63 + 127) / 255),
                      static_cast<uint8_t>((colour[2] * 63 + 127) / 255)};
      }
      // The pixels are copied because this picture is still needed in the next callback, as the
      // one to compare with.
      fli_writer::Picture picture(frame.pixels.begin(), frame.pixels.end());
      animation.frames.push_back(before.empty()
                                     ? fli_writer::EncodeFirstFrame(picture, palette)
                                     : fli_writer::EncodeChange(before, before_palette, picture,
                                                                palette));
      // This must follow the coding above, which still reads the old picture and palette.
      before = std::move(picture);
      before_palette = palette;
      return true;
    });
    // The file is only built in memory, so this time holds no disk write, unlike the img2fli run.
    bytes = fli_writer::EncodeFile(animation).size();
    benchmark::DoNotOptimize(bytes);
  }
  Report(state, bytes);
}

// Summing one pixel of each frame gives the callback a result to keep. The size reported is the
// source file's own, so size_ratio is 1 here.
void PlayOnly(benchmark::State& state) {
  for (auto _ : state) {
    uint64_t sum = 0;
    fli2png::RenderFrames(LongAnimation().string(), [&](const fli2png::ShownFrame& frame) {
      sum += frame.pixels[0];
      return true;
    });
    benchmark::DoNotOptimize(sum);
  }
  Report(state, fs::file_size(LongAnimation()));
}

// One iteration is already a pass over thousands of frames, so the count is fixed instead of left
// to the library to choose.
BENCHMARK(Img2fliReencode)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(WriterReencode)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(PlayOnly)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  LongAnimation();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code overload reports failure without throwing, so a folder that cannot be removed
  // does not change the exit code.
  fs::remove_all(Work(), ignored);
  return 0;
}
