// Compares a screenshot of the window with the picture the window must show:
//
//   window_shot_check text DUMP SHOT.png [EXPECTED.png]
//       the text screen of DUMP (screen_files.h), drawn with the window's font; either blink
//       phase and the cursor on or off are accepted
//   window_shot_check picture PICTURE.png SHOT.png [EXPECTED.png]
//       a 320 x 200 picture (such as a PNG from fli2png)
//
// The screenshot is the window's whole inside; the screen must fill its 4:3 area, stretched dot
// by dot, with black around it. Exit 0 on a pixel-exact match, 1 on a difference (described on
// standard output), 2 when a file cannot be read. EXPECTED.png receives the closest expectation.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/vga_text_renderer.h"
#include "screen_files.h"

namespace {

using platform::RgbImage;

RgbImage InWindow(const RgbImage& screen, int width, int height) {
  RgbImage window(width, height);
  const platform::AreaRect area = platform::MonitorArea(width, height);
  platform::StretchNearest(screen, area.width, area.height,
                           &window.pixels[static_cast<size_t>(area.y) * width + area.x], width);
  return window;
}

size_t Differences(const RgbImage& a, const RgbImage& b, int& first_x, int& first_y) {
  size_t count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      if (count++ == 0) {
        first_x = x;
        first_y = y;
      }
    }
  }
  return count;
}

int Usage() {
  std::fprintf(stderr, "usage: window_shot_check text DUMP SHOT.png [EXPECTED.png]\n"
                       "       window_shot_check picture PICTURE.png SHOT.png [EXPECTED.png]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Usage();
  const std::string_view kind = argv[1];
  const std::optional<RgbImage> shot = window_test::ReadPng(argv[3]);
  if (!shot) {
    std::fprintf(stderr, "cannot read the screenshot %s\n", argv[3]);
    return 2;
  }

  std::vector<RgbImage> screens;  // every acceptable look of the screen
  if (kind == "text") {
    const std::optional<window_test::TextDump> dump = window_test::ReadTextDump(argv[2]);
    std::string error;
    const std::optional<platform::Cp437Font> font =
        platform::LoadPsf1Font(platform::kDefaultTextFontPath, error);
    if (!dump || !font) {
      std::fprintf(stderr, "cannot read %s: %s\n", dump ? "the font" : argv[2], error.c_str());
      return 2;
    }
    for (const bool blink_on : {true, false}) {
      for (const bool cursor_shown : {true, false}) {
        if (cursor_shown && !dump->cursor_visible) continue;
        RgbImage screen;
        platform::RenderTextScreen(
            platform::TextScreenState{.cells = dump->cells,
                                      .cursor_column = dump->cursor_column,
                                      .cursor_row = dump->cursor_row,
                                      .cursor_shown = cursor_shown,
                                      .blink_on = blink_on},
            *font, screen);
        screens.push_back(std::move(screen));
      }
    }
  } else if (kind == "picture") {
    std::optional<RgbImage> picture = window_test::ReadPng(argv[2]);
    if (!picture) {
      std::fprintf(stderr, "cannot read the picture %s\n", argv[2]);
      return 2;
    }
    screens.push_back(std::move(*picture));
  } else {
    return Usage();
  }

  size_t best = SIZE_MAX;
  RgbImage closest;
  int first_x = 0;
  int first_y = 0;
  for (const RgbImage& screen : screens) {
    RgbImage expected = InWindow(screen, shot->width, shot->height);
    int x = 0;
    int y = 0;
    const size_t count = Differences(expected, *shot, x, y);
    if (count < best) {
      best = count;
      first_x = x;
      first_y = y;
      closest = std::move(expected);
    }
  }
  if (argc == 5) window_test::WritePng(argv[4], closest);
  if (best == 0) {
    std::printf("match (%dx%d)\n", shot->width, shot->height);
    return 0;
  }
  std::printf("%zu of %dx%d pixels differ; first at (%d, %d): %06X expected, %06X shown\n", best,
              shot->width, shot->height, first_x, first_y, closest.At(first_x, first_y),
              shot->At(first_x, first_y));
  return 1;
}
