// The shape of a VGA monitor in a window of any size: the screen, 320 x 200 or 640 x 400 dots,
// fills the largest 4:3 area that fits, centred, with black around it, and is stretched to it dot
// by dot (each window pixel shows the screen dot under its centre). A linear frame buffer's
// pixels are square: its area has the picture's own shape.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hosts/window/rgb_image.h"

namespace platform {

struct AreaRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const AreaRect&) const = default;
};

// The 4:3 area (or `aspect_width` : `aspect_height`) of a window of `width` x `height` pixels.
AreaRect MonitorArea(int width, int height, int aspect_width = 4, int aspect_height = 3);

// The largest whole multiple of the 640 x 480 monitor area that fits `max_width` x `max_height`,
// at least 1.
int WindowScaleToFit(int max_width, int max_height);
inline constexpr int kMonitorBaseWidth = 640;
inline constexpr int kMonitorBaseHeight = 480;

// Stretches `source` to `width` x `height` pixels into `destination`, whose rows are
// `pitch_pixels` apart.
void StretchNearest(const RgbImage& source, int width, int height, uint32_t* destination,
                    int pitch_pixels);
RgbImage StretchNearest(const RgbImage& source, int width, int height);
// The same for a picture of palette indices shown in `colours` (0x00RRGGBB), without drawing it
// at its own size first.
void StretchPicture(const uint8_t* pixels, int picture_width, int picture_height,
                    const std::array<uint32_t, 256>& colours, int width, int height,
                    uint32_t* destination, int pitch_pixels);

// The stretch in two halves, for a display that repeats rows itself: each source row stretched
// to `width` pixels, rows `pitch_pixels` apart in `destination`, which has room for
// kStretchRowSlack pixels after the last row; and the source row that row `y` of an area
// `height` rows high shows. Together they draw what StretchNearest and StretchPicture draw.
inline constexpr size_t kStretchRowSlack = 4;
// StretchNearestRows may make only the source rows [first_row, end_row); the rows after them may
// then hold a few pixels of the last one.
void StretchNearestRows(const RgbImage& source, int width, uint32_t* destination,
                        int pitch_pixels, int first_row = 0, int end_row = INT32_MAX);
void StretchPictureRows(const uint8_t* pixels, int picture_width, int picture_height,
                        const std::array<uint32_t, 256>& colours, int width,
                        uint32_t* destination, int pitch_pixels);
int SourceRow(int y, int height, int source_height);

}  // namespace platform
