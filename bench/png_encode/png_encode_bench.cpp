// The PNG file of one 320 x 200 indexed picture, made in memory: fli2png's encoder (zlib, one
// compressor reset per picture) against libpng, which needs a new writer for every picture, at the
// settings it was used with (level 1, no filter) and with run-length matching as ours uses.
// Pictures per second (items) and the file's size.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/fli2png/indexed_png_writer.h"
#include "tools/make_animations/canvas.h"

namespace {

using animations::Canvas;

// A picture of the long bench animation: rows of a gradient with discs over them.
std::vector<uint8_t> DiscsPicture() {
  Canvas canvas;
  for (int y = 0; y < 200; ++y) canvas.FillRect(0, y, 320, 1, static_cast<uint8_t>(y * 32 / 200));
  for (int disc = 0; disc < 6; ++disc) {
    canvas.FillDisc(160 + static_cast<int>(130 * std::sin(disc * 1.3)),
                    100 + static_cast<int>(80 * std::cos(disc)), 10 + 2 * disc,
                    static_cast<uint8_t>(32 + disc * 5));
  }
  return {canvas.picture().begin(), canvas.picture().end()};
}

// A drawn picture: a dithered sky (short runs, literals) over flat bands.
std::vector<uint8_t> DrawnPicture() {
  Canvas canvas;
  std::mt19937 random(7);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 320; ++x) canvas.Set(x, y, static_cast<uint8_t>(16 + y / 8 + random() % 3));
  }
  for (int y = 100; y < 200; ++y) canvas.FillRect(0, y, 320, 1, static_cast<uint8_t>(40 + y / 10));
  return {canvas.picture().begin(), canvas.picture().end()};
}

std::vector<uint8_t> PictureFor(int64_t kind) {
  return kind == 0 ? DiscsPicture() : DrawnPicture();
}

const char* Label(int64_t kind) { return kind == 0 ? "discs" : "drawn"; }

void OurEncoder(benchmark::State& state) {
  const std::vector<uint8_t> picture = PictureFor(state.range(0));
  const fli2png::PngPalette palette{};
  fli2png::IndexedPngEncoder encoder;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = encoder.Encode(picture, 320, 200, palette).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetLabel(Label(state.range(0)));
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

void Libpng(benchmark::State& state, int strategy) {
  const std::vector<uint8_t> picture = PictureFor(state.range(0));
  std::vector<png_color> palette(256);
  std::vector<uint8_t> file;
  file.reserve(70'000);
  for (auto _ : state) {
    file.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_write_fn(png, &file, AppendToVector, NoFlush);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), 256);
    png_write_info(png, info);
    for (int y = 0; y < 200; ++y) png_write_row(png, picture.data() + y * 320);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.SetLabel(Label(state.range(0)));
}

void LibpngDefaultStrategy(benchmark::State& state) { Libpng(state, Z_DEFAULT_STRATEGY); }
void LibpngRunLength(benchmark::State& state) { Libpng(state, Z_RLE); }

BENCHMARK(OurEncoder)->Arg(0)->Arg(1);
BENCHMARK(LibpngDefaultStrategy)->Arg(0)->Arg(1);
BENCHMARK(LibpngRunLength)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
