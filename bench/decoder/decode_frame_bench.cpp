// DecodeFrame per kind of frame, beside a plain 64,000-byte memcpy as the reference line:
// frames per second (items) and frame data bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "playback/frame_decoder.h"
#include "tools/fli_writer/fli_writer.h"
#include "tools/make_animations/canvas.h"

namespace {

namespace fw = fli_writer;
using animations::Canvas;

struct FrameData {
  std::vector<uint8_t> bytes;  // what follows the 16-byte frame header
  uint16_t chunk_count = 0;
};

FrameData DataOf(const fw::Frame& frame) {
  const fw::Bytes record = fw::EncodeFrame(frame);
  return {std::vector<uint8_t>(record.begin() + 16, record.end()),
          static_cast<uint16_t>(frame.chunks.size())};
}

// A picture like a drawn one: flat bands and shapes (long runs) over a dithered sky (literals).
fw::Picture DrawnPicture() {
  Canvas canvas;
  std::mt19937 random(7);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < fw::kWidth; ++x) {
      canvas.Set(x, y, static_cast<uint8_t>(16 + y / 8 + (random() % 3)));
    }
  }
  for (int y = 100; y < fw::kHeight; ++y)
    canvas.FillRect(0, y, fw::kWidth, 1, static_cast<uint8_t>(40 + y / 10));
  for (int k = 0; k < 8; ++k) canvas.FillDisc(20 + k * 40, 140, 15, static_cast<uint8_t>(80 + k));
  return canvas.picture();
}

// The same picture with three small shapes moved a little: a sparse change.
fw::Picture MovedShapes(fw::Picture picture) {
  Canvas canvas;
  std::memcpy(const_cast<uint8_t*>(canvas.picture().data()), picture.data(), picture.size());
  canvas.FillDisc(60, 40, 6, 200);
  canvas.FillDisc(200, 70, 8, 201);
  canvas.FillRect(150, 170, 12, 12, 202);
  return canvas.picture();
}

// Flat rows of a gradient with discs over them, and the same with the discs moved on: the
// dense line deltas of an animation of moving shapes, runs of every length up to 128.
fw::Picture DiscsPicture(int step) {
  Canvas canvas;
  for (int y = 0; y < fw::kHeight; ++y) {
    canvas.FillRect(0, y, fw::kWidth, 1, static_cast<uint8_t>(y * 32 / fw::kHeight));
  }
  for (int disc = 0; disc < 6; ++disc) {
    const int x = 40 + disc * 48 + step * (disc + 1);
    const int y = 40 + disc * 24 + step * 2;
    canvas.FillDisc(x, y, 10 + 2 * disc, static_cast<uint8_t>(32 + disc * 5));
  }
  return canvas.picture();
}

fw::Picture NoisePicture() {
  fw::Picture picture(fw::kPixels);
  std::mt19937 random(11);
  for (uint8_t& pixel : picture) pixel = static_cast<uint8_t>(random());
  return picture;
}

void RunDecode(benchmark::State& state, const FrameData& frame) {
  platform::HeadlessPc pc;
  for (auto _ : state) {
    playback::DecodeFrame(std::span<const uint8_t>(frame.bytes), frame.chunk_count);
    benchmark::DoNotOptimize(pc.machine().FrameBuffer());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.bytes.size()));
  state.counters["data_bytes"] = static_cast<double>(frame.bytes.size());
}

void BM_Memcpy64000(benchmark::State& state) {
  const fw::Picture from = NoisePicture();
  std::vector<uint8_t> to(fw::kPixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}

void BM_DecodeByteRunFrame(benchmark::State& state) {
  RunDecode(state, DataOf(fw::FrameOf({fw::EncodeByteRun(DrawnPicture())})));
}

void BM_DecodeSparseLineDeltaFrame(benchmark::State& state) {
  const fw::Picture before = DrawnPicture();
  RunDecode(state, DataOf(fw::FrameOf({fw::EncodeLineDelta(before, MovedShapes(before))})));
}

void BM_DecodeMovingDiscsLineDeltaFrame(benchmark::State& state) {
  RunDecode(state, DataOf(fw::FrameOf({fw::EncodeLineDelta(DiscsPicture(0), DiscsPicture(3))})));
}

void BM_DecodeCopyFrame(benchmark::State& state) {
  RunDecode(state, DataOf(fw::FrameOf({fw::CopyChunk(NoisePicture())})));
}

void BM_DecodeFullPalette(benchmark::State& state) {
  fw::Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i & 63),
                                       static_cast<uint8_t>((i >> 2) & 63),
                                       static_cast<uint8_t>(63 - (i & 63))};
  }
  RunDecode(state, DataOf(fw::FrameOf({fw::EncodeFullPalette(palette)})));
}

BENCHMARK(BM_Memcpy64000);
BENCHMARK(BM_DecodeByteRunFrame);
BENCHMARK(BM_DecodeSparseLineDeltaFrame);
BENCHMARK(BM_DecodeMovingDiscsLineDeltaFrame);
BENCHMARK(BM_DecodeCopyFrame);
BENCHMARK(BM_DecodeFullPalette);

}  // namespace

BENCHMARK_MAIN();
