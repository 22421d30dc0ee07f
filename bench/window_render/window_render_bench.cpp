// The processor's share of one present in the window host: drawing the screen (the picture in
// the DAC's colours, or the text screen with the font) and stretching it to the window's 4:3
// area, at the sizes a window starts with. The reference is a memcpy of the window's bytes, the
// least that any present of that size must write where the display does not repeat rows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/vga_picture_renderer.h"
#include "platform/hosts/window/vga_text_renderer.h"

namespace {

using platform::RgbImage;

// The window sizes: 1x and 2x the 640 x 480 monitor area, and a 1920 x 1080 full screen.
void WindowSizes(benchmark::internal::Benchmark* bench) {
  bench->Args({640, 480})->Args({1280, 960})->Args({1920, 1080});
}

void BM_CopyWindowBytes(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0) * state.range(1)) * 4;
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyWindowBytes)->Apply(WindowSizes);

// A mode 13h picture whose neighbouring dots differ, and a palette of as many colours.
struct BenchPicture {
  std::vector<uint8_t> frame = std::vector<uint8_t>(platform::kFrameBufferBytes);
  platform::DacPalette dac{};
  BenchPicture() {
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (size_t i = 0; i < dac.size(); ++i) dac[i] = {uint8_t(i / 4), uint8_t(i % 64), 33};
  }
  std::array<uint32_t, 256> Colours() const {
    std::array<uint32_t, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = platform::DacEntryToRgb(dac[i]);
    return colours;
  }
};

void BM_PictureToWindow(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const BenchPicture picture;
  const platform::AreaRect area = platform::MonitorArea(width, height);
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    const std::array<uint32_t, 256> colours = picture.Colours();  // part of every present
    platform::StretchPicture(picture.frame.data(), platform::kPictureWidth,
                             platform::kPictureHeight,
                             colours, area.width, area.height,
                             &window[static_cast<size_t>(area.y) * width + area.x], width);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PictureToWindow)->Apply(WindowSizes);

// The same picture as a display that repeats rows itself takes it: each of its 200 rows
// stretched to the area's width once.
void BM_PictureRowsToWindow(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const BenchPicture picture;
  const platform::AreaRect area = platform::MonitorArea(width, height);
  std::vector<uint32_t> rows(static_cast<size_t>(area.width) * platform::kPictureHeight +
                             platform::kStretchRowSlack);
  for (auto _ : state) {
    const std::array<uint32_t, 256> colours = picture.Colours();  // part of every present
    platform::StretchPictureRows(picture.frame.data(), platform::kPictureWidth,
                                 platform::kPictureHeight,
                                 colours, area.width, rows.data(), area.width);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PictureRowsToWindow)->Apply(WindowSizes);

void BM_TextScreenToWindow(benchmark::State& state) {
  std::string error;
  const auto font = platform::LoadTextFont(platform::TextFontCandidates(), error);
  if (!font) {
    state.SkipWithError(error.c_str());
    return;
  }
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> cells(4000);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>(i / 2);
    cells[i + 1] = static_cast<uint8_t>(i / 13);
  }
  const platform::AreaRect area = platform::MonitorArea(width, height);
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  RgbImage screen;
  for (auto _ : state) {
    platform::RenderTextScreen({.cells = cells, .cursor_column = 3, .cursor_row = 4,
                                .cursor_shown = true, .blink_on = true},
                               *font, screen);
    platform::StretchNearest(screen, area.width, area.height,
                             &window[static_cast<size_t>(area.y) * width + area.x], width);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextScreenToWindow)->Apply(WindowSizes);

}  // namespace

BENCHMARK_MAIN();
