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
}  // namespace

void StretchNearest(const RgbImage& source, int width, int height, uint32_t* destination,
                    int pitch_pixels) {
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return;
  std::vector<int> column_of(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) column_of[static_cast<size_t>(x)] = SourceIndex(x, width, source.width);
  // Each stretched row is made once, in memory of our own, and copied to every window row that
  // shows it: the window's memory (shared with the display server) is only written, never read.
  std::vector<uint32_t> line(static_cast<size_t>(width));
  int previous_row = -1;
  for (int y = 0; y < height; ++y) {
    const int row = SourceIndex(y, height, source.height);
    if (row != previous_row) {
      const uint32_t* from = &source.pixels[static_cast<size_t>(row) * source.width];
      for (size_t x = 0; x < line.size(); ++x) line[x] = from[column_of[x]];
      previous_row = row;
    }
    WriteRow(destination + static_cast<ptrdiff_t>(y) * pitch_pixels, line.data(), line.size());
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are all in memory before anyone is told of them
#endif
}

RgbImage StretchNearest(const RgbImage& source, int width, int height) {
  RgbImage out(width, height);
  StretchNearest(source, width, height, out.pixels.data(), width);
  return out;
}

}  // namespace platform
