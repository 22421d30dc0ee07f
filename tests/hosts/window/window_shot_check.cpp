// Compares a screenshot of the window with what the window must show:
//
//   window_shot_check text DUMP SHOT [EXPECTED.png]
//       the text screen of DUMP (screen_files.h), drawn with the window's font; either blink
//       phase, and the cursor on or off, are accepted
//   window_shot_check picture PICTURE.png SHOT [EXPECTED.png]
//       a 320 x 200 picture (such as a PNG that fli2png wrote)
//   window_shot_check frames SHOT PICTURE.png...
//       which of the pictures the screenshot shows: prints their numbers (1 for the first), or 0
//
// SHOT is a PNG or PPM of the window's whole inside; the screen must fill its 4:3 area (a picture
// of another size than the VGA's screens: the area of its own shape, square pixels), each window
// pixel showing the dot under its centre, with black around it. Exit 0 on a pixel-exact
// match, 1 on none (described on standard output), 2 when a file cannot be read.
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

// Where `screen` goes in a window of `width` x `height`: mode 13h's picture and the text screens
// fill a 4:3 area, a linear frame buffer's pixels are square.
platform::AreaRect AreaFor(const RgbImage& screen, int width, int height) {
  const bool vga_screen = (screen.width == 320 && screen.height == 200) ||
                          (screen.width == 640 && screen.height == 400) ||
                          (screen.width == 720 && screen.height == 400);
  return vga_screen ? platform::MonitorArea(width, height)
                    : platform::MonitorArea(width, height, screen.width, screen.height);
}

RgbImage InWindow(const RgbImage& screen, int width, int height) {
  RgbImage window(width, height);
  const platform::AreaRect area = AreaFor(screen, width, height);
  platform::StretchNearest(screen, area.width, area.height,
                           &window.pixels[static_cast<size_t>(area.y) * width + area.x], width);
  return window;
}

struct Difference {
  size_t count = 0;
  int first_x = 0;
  int first_y = 0;
};

Difference Compare(const RgbImage& expected, const RgbImage& shot) {
  Difference difference;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (expected.At(x, y) == shot.At(x, y)) continue;
      if (difference.count++ == 0) {
        difference.first_x = x;
        difference.first_y = y;
      }
    }
  }
  return difference;
}

int Usage() {
  std::fprintf(stderr, "usage: window_shot_check text DUMP SHOT [EXPECTED.png]\n"
                       "       window_shot_check picture PICTURE.png SHOT [EXPECTED.png]\n"
                       "       window_shot_check frames SHOT PICTURE.png...\n");
  return 2;
}

std::optional<RgbImage> Read(const char* path, const char* what) {
  std::optional<RgbImage> picture = window_test::ReadPicture(path);
  if (!picture) std::fprintf(stderr, "cannot read the %s %s\n", what, path);
  return picture;
}

// The text screen in every look it may have at the moment of the screenshot.
std::optional<std::vector<RgbImage>> TextLooks(const char* dump_path) {
  const std::optional<window_test::TextDump> dump = window_test::ReadTextDump(dump_path);
  if (!dump) {
    std::fprintf(stderr, "cannot read the text screen %s\n", dump_path);
    return std::nullopt;
  }
  std::string error;
  const std::optional<platform::Cp437Font> font =
      platform::LoadTextFont(platform::TextFontCandidates(), error);
  if (!font) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return std::nullopt;
  }
  std::vector<RgbImage> looks;
  for (const bool blink_on : {true, false}) {
    for (const bool cursor_shown : {true, false}) {
      if (cursor_shown && !dump->cursor_visible) continue;
      RgbImage screen;
      platform::RenderTextScreen(platform::TextScreenState{.cells = dump->cells,
                                                           .cursor_column = dump->cursor_column,
                                                           .cursor_row = dump->cursor_row,
                                                           .cursor_shown = cursor_shown,
                                                           .blink_on = blink_on},
                                 *font, screen);
      looks.push_back(std::move(screen));
    }
  }
  return looks;
}

// Whether `shot` shows `screen` in its 4:3 area, each pixel the dot under its centre, stopping at
// the first pixel that differs (most pictures of an animation differ from a screenshot at once).
bool Shows(const RgbImage& screen, const RgbImage& shot) {
  const platform::AreaRect area = AreaFor(screen, shot.width, shot.height);
  for (int y = 0; y < shot.height; ++y) {
    const bool inside_rows = y >= area.y && y < area.y + area.height;
    for (int x = 0; x < shot.width; ++x) {
      uint32_t expected = 0;
      if (inside_rows && x >= area.x && x < area.x + area.width) {
        const int source_x = static_cast<int>(
            (static_cast<int64_t>(2 * (x - area.x) + 1) * screen.width) / (2 * area.width));
        const int source_y = static_cast<int>(
            (static_cast<int64_t>(2 * (y - area.y) + 1) * screen.height) / (2 * area.height));
        expected = screen.At(source_x, source_y);
      }
      if (shot.At(x, y) != expected) return false;
    }
  }
  return true;
}

int Frames(int argc, char** argv) {
  const std::optional<RgbImage> shot = Read(argv[2], "screenshot");
  if (!shot) return 2;
  std::string matches;
  for (int i = 3; i < argc; ++i) {
    const std::optional<RgbImage> picture = Read(argv[i], "picture");
    if (!picture) return 2;
    if (Shows(*picture, *shot)) matches += (matches.empty() ? "" : " ") + std::to_string(i - 2);
  }
  std::printf("%s\n", matches.empty() ? "0" : matches.c_str());
  return matches.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string_view kind = argv[1];
  if (kind == "frames") return Frames(argc, argv);
  if (argc > 5) return Usage();

  std::vector<RgbImage> looks;
  if (kind == "text") {
    std::optional<std::vector<RgbImage>> text = TextLooks(argv[2]);
    if (!text) return 2;
    looks = std::move(*text);
  } else if (kind == "picture") {
    std::optional<RgbImage> picture = Read(argv[2], "picture");
    if (!picture) return 2;
    looks.push_back(std::move(*picture));
  } else {
    return Usage();
  }
  const std::optional<RgbImage> shot = Read(argv[3], "screenshot");
  if (!shot) return 2;

  Difference best{.count = SIZE_MAX};
  RgbImage closest;
  for (const RgbImage& look : looks) {
    RgbImage expected = InWindow(look, shot->width, shot->height);
    const Difference difference = Compare(expected, *shot);
    if (difference.count < best.count) {
      best = difference;
      closest = std::move(expected);
    }
  }
  if (argc == 5) window_test::WritePng(argv[4], closest);
  if (best.count == 0) {
    std::printf("match (%dx%d)\n", shot->width, shot->height);
    return 0;
  }
  std::printf("%zu of %dx%d pixels differ; first at (%d, %d): %06X expected, %06X shown\n",
              best.count, shot->width, shot->height, best.first_x, best.first_y,
              closest.At(best.first_x, best.first_y), shot->At(best.first_x, best.first_y));
  return 1;
}
