// The PNG file of one 320 x 200 indexed picture, made in memory: fli2png's encoder (zlib, one
// compressor reset per picture) against libpng, which needs a new writer for every picture, at the
// settings it was used with (level 1, no filter) and with run-length matching as ours uses;
// against libspng's whole encoder at the same settings; and the picture data alone compressed
// by libdeflate (its fastest level, a compressor kept) beside zlib's. Pictures per second (items)
// and the file's (or the compressed data's) size.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/fli2png/indexed_png_writer.h"
#include "tools/make_animations/canvas.h"

namespace {

using animations::Canvas;

// A picture of the long bench animation: rows of a gradient with discs over them.
std::vector<uint8_t> DiscsPicture() {
  // The rows take colours 0 to 31, several rows to a colour: rows 0 to 6 give 0, and row 7 gives 7
  // * 32 / 200 = 1.
  Canvas canvas;
  for (int y = 0; y < 200; ++y) canvas.FillRect(0, y, 320, 1, static_cast<uint8_t>(y * 32 / 200));
  for (int disc = 0; disc < 6; ++disc) {
    // These are the disc positions of the long animation's frame 0, where its time term is just
    // the disc number.
    canvas.FillDisc(160 + static_cast<int>(130 * std::sin(disc * 1.3)),
                    100 + static_cast<int>(80 * std::cos(disc)), 10 + 2 * disc,
                    static_cast<uint8_t>(32 + disc * 5));
  }
  return {canvas.picture().begin(), canvas.picture().end()};
}

// A drawn picture: a dithered sky (short runs, literals) over flat bands.
std::vector<uint8_t> DrawnPicture() {
  Canvas canvas;
  // The fixed seed gives the same dither in every run, so file sizes can be compared between runs.
  // The sky uses colours 16 to 30 and the bands below it 50 to 59.
  std::mt19937 random(7);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 320; ++x) canvas.Set(x, y, static_cast<uint8_t>(16 + y / 8 + random() % 3));
  }
  for (int y = 100; y < 200; ++y) canvas.FillRect(0, y, 320, 1, static_cast<uint8_t>(40 + y / 10));
  return {canvas.picture().begin(), canvas.picture().end()};
}

// Any kind other than 0 gives the drawn picture. Label splits the kinds the same way and must
// change together with this.
std::vector<uint8_t> PictureFor(int64_t kind) {
  return kind == 0 ? DiscsPicture() : DrawnPicture();
}

const char* Label(int64_t kind) { return kind == 0 ? "discs" : "drawn"; }

void OurEncoder(benchmark::State& state) {
  const std::vector<uint8_t> picture = PictureFor(state.range(0));
  const fli2png::PngPalette palette{};
  // The encoder lives outside the loop, so its setup is not timed and one object serves every
  // picture.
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

// libpng hands over the file in pieces, and each is added to the vector given to png_set_write_fn
// as the io pointer.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The vector has nothing to flush. A null pointer in its place would make libpng fall back to its
// own flush, which treats the io pointer as a C FILE.
void NoFlush(png_structp) {}

// Times a complete libpng write per picture, from creating the writer to destroying it. Only the
// zlib strategy differs between the two benchmarks that call this.
void Libpng(benchmark::State& state, int strategy) {
  const std::vector<uint8_t> picture = PictureFor(state.range(0));
  std::vector<png_color> palette(256);
  std::vector<uint8_t> file;
  // The unpacked rows take 200 * 321 = 64,200 bytes, so this leaves room for a file that hardly
  // compresses. clear keeps the capacity, and later pictures reuse it.
  file.reserve(70'000);
  for (auto _ : state) {
    file.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value, so this point must be set
    // before the calls that follow.
    if (setjmp(png_jmpbuf(png)) != 0) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_write_fn(png, &file, AppendToVector, NoFlush);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, strategy);
    // With no filter each row is compressed as its plain colour indices after a 0 byte, the same
    // input FilteredRows builds.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), 256);
    // The header and palette must be set before this call writes them, and the rows then follow
    // from top to bottom.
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
// Z_RLE only looks for matches at distance one, that is, runs of a repeated byte, which makes the
// search cheap.
void LibpngRunLength(benchmark::State& state) { Libpng(state, Z_RLE); }

// Each row after its filter byte (0, none), as the encoders compress it.
std::vector<uint8_t> FilteredRows(const std::vector<uint8_t>& picture) {
  // The result is 200 rows of 321 bytes, 64,200 in all, so both compressors that use it get
  // identical input.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 200; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), picture.begin() + y * 320, picture.begin() + (y + 1) * 320);
  }
  return rows;
}

void ZlibRows(benchmark::State& state) {
  const std::vector<uint8_t> rows = FilteredRows(PictureFor(state.range(0)));
  z_stream stream{};
  // Level 1 with a 15-bit window in the zlib wrapper that PNG uses. This comes before
  // deflateBound, which works out its bound from the stream's settings.
  deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE);
  std::vector<uint8_t> out(deflateBound(&stream, rows.size()));
  size_t bytes = 0;
  for (auto _ : state) {
    // The reset keeps the allocated memory and the settings but sets total_out back to 0, so the
    // size read below is that of one picture and not a running sum.
    deflateReset(&stream);
    stream.next_in = const_cast<uint8_t*>(rows.data());
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The output buffer has the size of deflateBound, so a single call with Z_FINISH can compress
    // all the rows.
    deflate(&stream, Z_FINISH);
    bytes = stream.total_out;
    benchmark::DoNotOptimize(out.data());
  }
  deflateEnd(&stream);
  state.SetItemsProcessed(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetLabel(Label(state.range(0)));
}

void LibdeflateRows(benchmark::State& state) {
  const std::vector<uint8_t> rows = FilteredRows(PictureFor(state.range(0)));
  // The second benchmark argument is the compression level. The compressor is made once and
  // reused, as the zlib stream is above.
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
  size_t bytes = 0;
  for (auto _ : state) {
    // libdeflate returns 0 when the output does not fit, which the bound used for the buffer rules
    // out.
    bytes = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_compressor(compressor);
  state.SetItemsProcessed(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetLabel(Label(state.range(0)));
}

void Libspng(benchmark::State& state) {
  const std::vector<uint8_t> picture = PictureFor(state.range(0));
  spng_plte palette{};
  palette.n_entries = 256;
  size_t bytes = 0;
  for (auto _ : state) {
    // A context encodes one image, so its creation and release belong to the time of each picture.
    spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
    // The library then grows a buffer of its own for the file, which is fetched after encoding.
    spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(png, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
    spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    spng_ihdr header{320, 200, 8, SPNG_COLOR_TYPE_INDEXED, 0, 0, 0};
    spng_set_ihdr(png, &header);
    spng_set_plte(png, &palette);
    // SPNG_FMT_PNG passes the pixels in the header's own format, here one index byte each, so the
    // length must be 320 * 200 = 64,000. SPNG_ENCODE_FINALIZE also writes the end of the file.
    int error = spng_encode_image(png, picture.data(), picture.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    // Fetching the buffer passes its ownership to the caller. It therefore has to happen before
    // the context is freed, and the buffer outlives the context until the free below.
    void* file = error == 0 ? spng_get_png_buffer(png, &bytes, &error) : nullptr;
    spng_ctx_free(png);
    if (error != 0) {
      state.SkipWithError(spng_strerror(error));
      break;
    }
    benchmark::DoNotOptimize(file);
    free(file);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetLabel(Label(state.range(0)));
}

BENCHMARK(OurEncoder)->Arg(0)->Arg(1);
BENCHMARK(Libspng)->Arg(0)->Arg(1);
BENCHMARK(ZlibRows)->Arg(0)->Arg(1);
// Each pair is picture kind and level, so both pictures run at level 1 and then at level 2. The
// other benchmarks take the kind alone.
BENCHMARK(LibdeflateRows)->Args({0, 1})->Args({1, 1})->Args({0, 2})->Args({1, 2});
BENCHMARK(LibpngDefaultStrategy)->Arg(0)->Arg(1);
BENCHMARK(LibpngRunLength)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
