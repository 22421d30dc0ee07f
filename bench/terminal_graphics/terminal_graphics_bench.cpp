// What one 640 x 480 frame costs to encode for a terminal that draws pixels. The frame is a
// plasma of all 256 colours with single-pixel noise on it (every pixel its own index, as the
// heavy 70-frames-a-second animations have), scaled up from 320 x 200 with nearest neighbour.
//
//   SixelOurs      our encoder (the one the terminal host uses)
//   SixelLibsixel  libsixel's sixel_encode with the same 256 colours as a fixed palette
//   KittyFrame     the kitty painter's whole frame: scaling, zlib, base64
//
// Run with --benchmark_repetitions=9 --benchmark_report_aggregates_only=true for medians; the
// repetitions alternate between the encoders within one run.
#include <benchmark/benchmark.h>
#include <sixel.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/hosts/terminal/kitty_painter.h"
#include "platform/hosts/terminal/sixel_encoder.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Source {
  std::vector<uint8_t> frame = std::vector<uint8_t>(320 * 200);
  platform::DacPalette dac{};
  std::array<uint32_t, 256> colours{};
  std::vector<uint8_t> scaled = std::vector<uint8_t>(kWidth * kHeight);
  std::vector<unsigned char> palette = std::vector<unsigned char>(256 * 3);
};

const Source& TheSource() {
  static const Source source = [] {
    Source s;
    uint32_t state = 7;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const double v = std::sin(x / 13.0) + std::sin(y / 9.0) + std::sin((x + y) / 17.0);
        state = state * 1103515245 + 12345;
        s.frame[static_cast<size_t>(y * 320 + x)] =
            static_cast<uint8_t>(static_cast<int>(128 + 40 * v) + static_cast<int>(state >> 30));
      }
    }
    for (int i = 0; i < 256; ++i) {
      const double t = i * 2 * 3.14159265 / 256;
      s.dac[i] = {static_cast<uint8_t>(31.5 + 31.5 * std::sin(t)),
                  static_cast<uint8_t>(31.5 + 31.5 * std::sin(t + 2.1)),
                  static_cast<uint8_t>(31.5 + 31.5 * std::sin(t + 4.2))};
      for (int c = 0; c < 3; ++c) {
        s.palette[static_cast<size_t>(i * 3 + c)] = platform::VgaLevel(s.dac[i][c]);
      }
      s.colours[i] = uint32_t{s.palette[i * 3]} << 16 | uint32_t{s.palette[i * 3 + 1]} << 8 |
                     s.palette[i * 3 + 2];
    }
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        s.scaled[static_cast<size_t>(y * kWidth + x)] =
            s.frame[static_cast<size_t>(y * 200 / kHeight * 320 + x * 320 / kWidth)];
      }
    }
    return s;
  }();
  return source;
}

void SixelOurs(benchmark::State& state) {
  const Source& source = TheSource();
  platform::SixelEncoder encoder;
  std::string out;
  for (auto _ : state) {
    out.clear();
    encoder.Encode(source.scaled.data(), kWidth, kHeight, kWidth, source.colours, 256, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

int Collect(char* data, int size, void* to) {
  static_cast<std::string*>(to)->append(data, static_cast<size_t>(size));
  return size;
}

void SixelLibsixel(benchmark::State& state) {
  Source source = TheSource();
  sixel_dither_t* dither = nullptr;
  sixel_dither_new(&dither, 256, nullptr);
  sixel_dither_set_palette(dither, source.palette.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  std::string out;
  sixel_output_t* output = nullptr;
  sixel_output_new(&output, Collect, &out, nullptr);
  for (auto _ : state) {
    out.clear();
    sixel_encode(source.scaled.data(), kWidth, kHeight, 8, dither, output);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  sixel_output_unref(output);
  sixel_dither_unref(dither);
}

void KittyFrame(benchmark::State& state) {
  Source source = TheSource();
  platform::KittyPainter painter;
  // 80 x 30 cells of 8 x 16 pixels: a 640 x 480 picture.
  const platform::PictureSurface surface{{80, 30}, 8, 16};
  std::string out;
  int frame = 0;
  for (auto _ : state) {
    out.clear();
    painter.Forget();  // a new picture each time
    source.frame[0] = static_cast<uint8_t>(++frame);
    painter.Paint(source.frame.data(), source.dac, surface, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK(SixelOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(SixelLibsixel)->Unit(benchmark::kMillisecond);
BENCHMARK(KittyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
