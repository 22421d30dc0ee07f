#include "platform/hosts/window/monitor_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

AreaRect MonitorArea(int width, int height, int aspect_width, int aspect_height) {
  if (width <= 0 || height <= 0 || aspect_width <= 0 || aspect_height <= 0) return {};
  AreaRect area;
  if (int64_t{width} * aspect_height <= int64_t{height} * aspect_width) {
    area.width = width;
    area.height = std::max(1, static_cast<int>(int64_t{width} * aspect_height / aspect_width));
  } else {
    area.height = height;
    area.width = std::max(1, static_cast<int>(int64_t{height} * aspect_width / aspect_height));
  }
  area.x = (width - area.width) / 2;
  area.y = (height - area.height) / 2;
  return area;
}

int WindowScaleToFit(int max_width, int max_height) {
  return std::max(1, std::min(max_width / kMonitorBaseWidth, max_height / kMonitorBaseHeight));
}

namespace {
// The source dot under the centre of destination pixel `i` of `count`.
int SourceIndex(int i, int count, int source_count) {
  return static_cast<int>((static_cast<int64_t>(2 * i + 1) * source_count) / (2 * count));
}

// Writes a row past the caches where the processor can: the window's memory is read next by the
// display server, not by us, and such stores neither fetch each line before writing it nor push
// the program's own data out of the cache. Measured in a 1280 x 960 window under Xvfb, a present
// takes a third less time than with memcpy.
void WriteRow(uint32_t* to, const uint32_t* from, size_t count) {
#if defined(__SSE2__)
  size_t i = 0;
  for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i) to[i] = from[i];
  for (; i + 4 <= count; i += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  for (; i < count; ++i) to[i] = from[i];
#else
  std::memcpy(to, from, count * sizeof(uint32_t));
#endif
}

// Dot c of a source row (its colour given by `colour_of(c)`) into the pixels of `line` from the
// end of the run before up to run_end[c]. Each run is written in groups of four pixels, the last
// group running on into the next run (which then writes its own dots over it) or into the slack
// after the row.
template <typename ColourOf>
void FillRuns(const std::vector<int>& run_end, uint32_t* line, ColourOf colour_of) {
#if defined(__SSE2__)
  // Four pixels to every dot (320 dots in a 1280-pixel area, the window's usual size), four dots
  // at a time: in a 1280 x 960 window under Xvfb the player took a sixth less processor time
  // than with the runs one by one.
  // A row four times as wide as the source has runs of four pixels only.
  const size_t count = run_end.size();
  if (run_end.back() == static_cast<int>(4 * count)) {
    size_t c = 0;
    for (; c + 4 <= count; c += 4) {
      const __m128i four = _mm_setr_epi32(
          static_cast<int>(colour_of(c)), static_cast<int>(colour_of(c + 1)),
          static_cast<int>(colour_of(c + 2)), static_cast<int>(colour_of(c + 3)));
      auto* to = reinterpret_cast<__m128i*>(line + 4 * c);
      _mm_storeu_si128(to, _mm_shuffle_epi32(four, 0x00));
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, 0x55));
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, 0xAA));
      _mm_storeu_si128(to + 3, _mm_shuffle_epi32(four, 0xFF));
    }
    for (; c < count; ++c) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4 * c),
                       _mm_set1_epi32(static_cast<int>(colour_of(c))));
    }
    return;
  }
  // Two pixels to every dot (a 640 x 480 window), two dots to a store.
  if (run_end.back() == static_cast<int>(2 * count)) {
    size_t c = 0;
    for (; c + 2 <= count; c += 2) {
      const auto first = static_cast<int>(colour_of(c));
      const auto second = static_cast<int>(colour_of(c + 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 2 * c),
                       _mm_setr_epi32(first, first, second, second));
    }
    for (; c < count; ++c) line[2 * c] = line[2 * c + 1] = colour_of(c);
    return;
  }
#endif
  int x = 0;
  for (size_t c = 0; c < run_end.size(); ++c) {
    const int end = run_end[c];
    const uint32_t colour = colour_of(c);
#if defined(__SSE2__)
    const __m128i dots = _mm_set1_epi32(static_cast<int>(colour));
    for (; x < end; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), dots);
#else
    for (; x < end; ++x) line[x] = colour;
#endif
    x = end;
  }
}

// Window pixels left of the centre-sampling boundary after source dot c show dots up to c, so the
// dots of a row are runs: dot c fills the pixels up to the returned run_end[c]. Filling runs
// costs a third of looking up the dot of every pixel.
std::vector<int> RunEnds(int source_width, int width) {
  std::vector<int> run_end(static_cast<size_t>(source_width), 0);
  for (int x = 0; x < width; ++x) {
    run_end[static_cast<size_t>(SourceIndex(x, width, source_width))] = x + 1;
  }
  for (size_t c = 1; c < run_end.size(); ++c) run_end[c] = std::max(run_end[c], run_end[c - 1]);
  return run_end;
}

// Stretches a source of `source_width` x `source_height` dots, whose row r `fill_row(r, run_end,
// line)` draws with FillRuns.
template <typename FillRow>
void Stretch(int source_width, int source_height, int width, int height, uint32_t* destination,
             int pitch_pixels, FillRow fill_row) {
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return;
  const std::vector<int> run_end = RunEnds(source_width, width);
  // Each stretched row is made once, in memory of our own, and copied to every window row that
  // shows it: the window's memory (shared with the display server) is only written, never read.
  std::vector<uint32_t> line(static_cast<size_t>(width) + kStretchRowSlack);
  int previous_row = -1;
  for (int y = 0; y < height; ++y) {
    const int row = SourceIndex(y, height, source_height);
    if (row != previous_row) {
      fill_row(static_cast<size_t>(row), run_end, line.data());
      previous_row = row;
    }
    WriteRow(destination + static_cast<ptrdiff_t>(y) * pitch_pixels, line.data(),
             static_cast<size_t>(width));
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are all in memory before anyone is told of them
#endif
}

// Each of the source's rows stretched to `width`, straight into `destination`: a row's last group
// of four runs on into the next row, which is drawn after it, or into the slack after the last.
template <typename FillRow>
void StretchRows(int source_width, int source_height, int width, uint32_t* destination,
                 int pitch_pixels, FillRow fill_row, int first_row = 0,
                 int end_row = INT32_MAX) {
  if (width <= 0 || source_width <= 0 || source_height <= 0) return;
  const std::vector<int> run_end = RunEnds(source_width, width);
  for (int row = std::max(first_row, 0); row < std::min(end_row, source_height); ++row) {
    fill_row(static_cast<size_t>(row), run_end,
             destination + static_cast<ptrdiff_t>(row) * pitch_pixels);
  }
}
}  // namespace

void StretchNearest(const RgbImage& source, int width, int height, uint32_t* destination,
                    int pitch_pixels) {
  Stretch(source.width, source.height, width, height, destination, pitch_pixels,
          [&](size_t row, const std::vector<int>& run_end, uint32_t* line) {
            const uint32_t* from = &source.pixels[row * static_cast<size_t>(source.width)];
            FillRuns(run_end, line, [from](size_t c) { return from[c]; });
          });
}

void StretchPicture(const uint8_t* pixels, int picture_width, int picture_height,
                    const std::array<uint32_t, 256>& colours, int width, int height,
                    uint32_t* destination, int pitch_pixels) {
  Stretch(picture_width, picture_height, width, height, destination, pitch_pixels,
          [&](size_t row, const std::vector<int>& run_end, uint32_t* line) {
            const uint8_t* from = pixels + row * static_cast<size_t>(picture_width);
            FillRuns(run_end, line, [&](size_t c) { return colours[from[c]]; });
          });
}

int SourceRow(int y, int height, int source_height) {
  return SourceIndex(y, height, source_height);
}

void StretchNearestRows(const RgbImage& source, int width, uint32_t* destination,
                        int pitch_pixels, int first_row, int end_row) {
  StretchRows(
      source.width, source.height, width, destination, pitch_pixels,
      [&](size_t row, const std::vector<int>& run_end, uint32_t* line) {
        const uint32_t* from = &source.pixels[row * static_cast<size_t>(source.width)];
        FillRuns(run_end, line, [from](size_t c) { return from[c]; });
      },
      first_row, end_row);
}

void StretchPictureRows(const uint8_t* pixels, int picture_width, int picture_height,
                        const std::array<uint32_t, 256>& colours, int width,
                        uint32_t* destination, int pitch_pixels) {
  StretchRows(picture_width, picture_height, width, destination, pitch_pixels,
              [&](size_t row, const std::vector<int>& run_end, uint32_t* line) {
                const uint8_t* from = pixels + row * static_cast<size_t>(picture_width);
                FillRuns(run_end, line, [&](size_t c) { return colours[from[c]]; });
              });
}

RgbImage StretchNearest(const RgbImage& source, int width, int height) {
  RgbImage out(width, height);
  StretchNearest(source, width, height, out.pixels.data(), width);
  return out;
}

}  // namespace platform
