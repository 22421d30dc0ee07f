// The painters that draw pixels (sixel, kitty), read back with decoders that are not ours:
// libsixel's for the sixel stream, zlib for kitty's; and the reading of the terminal's answers.
#include <gtest/gtest.h>
#include <sixel.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/terminal/graphics_detection.h"
#include "platform/hosts/terminal/kitty_painter.h"
#include "platform/hosts/terminal/sixel_encoder.h"
#include "platform/hosts/terminal/sixel_painter.h"

namespace platform {
namespace {

struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kFrameBufferBytes, 0);
  DacPalette dac{};
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y * kPictureWidth + x)]; }
  uint32_t Colour(int x, int y) const {
    const auto& e = dac[pixels[static_cast<size_t>(y * kPictureWidth + x)]];
    return uint32_t{VgaLevel(e[0])} << 16 | uint32_t{VgaLevel(e[1])} << 8 | VgaLevel(e[2]);
  }
};

// Single-pixel detail: every pixel an index of its own pattern, every entry a colour of its own.
Frame Detailed() {
  Frame frame;
  uint32_t state = 99;
  for (uint8_t& p : frame.pixels) {
    state = state * 1103515245 + 12345;
    p = static_cast<uint8_t>(state >> 24);
  }
  for (int i = 0; i < 256; ++i) {
    frame.dac[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i * 5) & 63),
                    static_cast<uint8_t>((i * 11 + i / 64) & 63)};
  }
  return frame;
}

int ComponentDifference(uint32_t p, uint32_t q) {
  int most = 0;
  for (const int shift : {16, 8, 0}) {
    most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                   static_cast<int>((q >> shift) & 0xFF)));
  }
  return most;
}

// --- Sixel ---------------------------------------------------------------------------------------

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
};

DecodedImage DecodeSixel(std::string_view image) {
  std::string bytes(image);
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int width = 0, height = 0, colours = 0;
  const SIXELSTATUS status =
      sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                       &pixels, &width, &height, &palette, &colours, nullptr);
  EXPECT_TRUE(SIXEL_SUCCEEDED(status)) << "libsixel refused the image";
  DecodedImage decoded;
  if (!SIXEL_SUCCEEDED(status)) return decoded;
  decoded.width = width;
  decoded.height = height;
  for (int i = 0; i < width * height; ++i) {
    const unsigned char* entry = palette + pixels[i] * 3;
    decoded.pixels.push_back(uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2]);
  }
  sixel_allocator_t* allocator = nullptr;
  sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr);
  sixel_allocator_free(allocator, pixels);
  sixel_allocator_free(allocator, palette);
  sixel_allocator_unref(allocator);
  return decoded;
}

TEST(SixelEncoder, LibsixelReadsBackEveryPixel) {
  // Odd sizes: a last band of fewer than six rows; 256 registers in use.
  const int width = 53, height = 37;
  std::array<uint32_t, 256> colours{};
  for (uint32_t i = 0; i < 256; ++i) colours[i] = (i * 0x10307) & 0xFFFFFF;
  colours[255] = 0xFFFFFF;
  const struct {
    const char* name;
    uint8_t (*pixel)(int x, int y);
  } images[] = {
      {"each pixel a register of its own",
       [](int x, int y) { return static_cast<uint8_t>((y * 53 + x) * 7 + y); }},
      // A register's runs broken by others' and starting where they end, rows repeated.
      {"runs and gaps",
       [](int x, int y) {
         return static_cast<uint8_t>((x / 3 + y / 4) % 4 == 0 ? 9 : x % 11 < 6 ? 200 + y / 9 : x);
       }},
  };
  SixelEncoder encoder;
  for (const auto& image : images) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
    for (int i = 0; i < width * height; ++i) pixels[i] = image.pixel(i % width, i / width);
    std::string out;
    encoder.Encode(pixels.data(), width, height, width, colours, 256, out);
    const DecodedImage decoded = DecodeSixel(out);
    ASSERT_EQ(decoded.width, width) << image.name;
    ASSERT_EQ(decoded.height, height) << image.name;
    for (int i = 0; i < width * height; ++i) {
      // Sixel colours are percentages: within 1.3 of 255.
      ASSERT_LE(ComponentDifference(decoded.pixels[i], colours[pixels[i]]), 2)
          << image.name << ", pixel " << i;
    }
    // The encoder's scratch state is clean for the next image: the same bytes again.
    std::string again;
    encoder.Encode(pixels.data(), width, height, width, colours, 256, again);
    EXPECT_EQ(again, out) << image.name;
  }
}

// What a terminal that keeps sixel graphics shows: each image pasted at the cell it starts at.
class SixelCanvas {
 public:
  SixelCanvas(const PictureSurface& surface)
      : surface_(surface),
        width_(surface.cells.columns * surface.cell_width_px),
        height_(surface.cells.rows * surface.cell_height_px),
        pixels_(static_cast<size_t>(width_ * height_), 0) {}

  // Returns how many images there were.
  int Feed(std::string_view out) {
    int images = 0;
    size_t at = 0;
    int row = 0, column = 0;
    while ((at = out.find('\x1b', at)) != std::string_view::npos) {
      if (out.substr(at, 2) == "\x1b[") {
        const size_t end = out.find_first_of("HABCDJm", at + 2);
        if (out[end] == 'H') {
          const std::string params(out.substr(at + 2, end - at - 2));
          row = std::atoi(params.c_str()) - 1;
          const size_t semicolon = params.find(';');
          column = semicolon == std::string::npos ? 0 : std::atoi(params.c_str() + semicolon + 1) - 1;
        }
        at = end + 1;
      } else if (out.substr(at, 2) == "\x1bP") {
        const size_t end = out.find("\x1b\\", at) + 2;
        const DecodedImage image = DecodeSixel(out.substr(at, end - at));
        ++images;
        for (int y = 0; y < image.height; ++y) {
          for (int x = 0; x < image.width; ++x) {
            const int to_x = column * surface_.cell_width_px + x;
            const int to_y = row * surface_.cell_height_px + y;
            EXPECT_LT(to_x, width_);
            EXPECT_LT(to_y, height_ - surface_.cell_height_px) << "the last row stays free";
            if (to_x < width_ && to_y < height_) {
              pixels_[static_cast<size_t>(to_y * width_ + to_x)] =
                  image.pixels[static_cast<size_t>(y * image.width + x)];
            }
          }
        }
        at = end;
      } else {
        ++at;
      }
    }
    return images;
  }
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

 private:
  PictureSurface surface_;
  int width_, height_;
  std::vector<uint32_t> pixels_;
};

void ExpectShows(const SixelCanvas& canvas, const Frame& frame, const PixelPlacement& placement,
                 int cell_width, int cell_height, int tolerance) {
  const int left = placement.left_cell * cell_width;
  const int top = placement.top_cell * cell_height;
  for (int y = 0; y < placement.height_px; ++y) {
    for (int x = 0; x < placement.width_px; ++x) {
      const uint32_t want =
          frame.Colour(x * kPictureWidth / placement.width_px, y * kPictureHeight / placement.height_px);
      ASSERT_LE(ComponentDifference(canvas.At(left + x, top + y), want), tolerance)
          << x << "," << y;
    }
  }
}

TEST(SixelPainter, ScalesWithNearestNeighbourAndSendsOnlyTheChangedRowsOfCells) {
  const PictureSurface surface{{100, 40}, 8, 15};
  const PixelPlacement placement = SixelPainter::Place(surface);
  EXPECT_EQ(placement.width_px, 780);  // 39 rows of 15 pixels bound it: 585 high
  EXPECT_EQ(placement.height_px, 585);
  Frame frame = Detailed();
  SixelPainter painter(256);
  SixelCanvas canvas(surface);
  std::string out;
  ASSERT_TRUE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  EXPECT_EQ(canvas.Feed(out), 1);
  ExpectShows(canvas, frame, placement, 8, 15, 2);
  const size_t whole = out.size();

  // A small sprite moves, and an entry no pixel of the sprite's rows uses changes colour.
  for (int y = 120; y < 126; ++y) {
    for (int x = 10; x < 40; ++x) frame.At(x, y) = 7;
  }
  out.clear();
  ASSERT_TRUE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  EXPECT_EQ(canvas.Feed(out), 1);
  ExpectShows(canvas, frame, placement, 8, 15, 2);
  EXPECT_LT(out.size() * 10, whole);

  out.clear();
  EXPECT_FALSE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  EXPECT_TRUE(out.empty());

  // A palette change shows wherever the entry is used: here everywhere.
  frame.dac[7] = {63, 0, 0};
  out.clear();
  ASSERT_TRUE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  canvas.Feed(out);
  ExpectShows(canvas, frame, placement, 8, 15, 2);
}

TEST(SixelPainter, FewerRegistersKeepTheFrameColoursWhenTheyFit) {
  const PictureSurface surface{{80, 25}, 10, 20};
  Frame frame;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) frame.At(x, y) = static_cast<uint8_t>(100 + (x + y) % 16);
  }
  for (int i = 0; i < 256; ++i) {
    frame.dac[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64), 20};
  }
  SixelPainter painter(16);
  SixelCanvas canvas(surface);
  std::string out;
  painter.Paint(frame.pixels.data(), frame.dac, surface, out);
  canvas.Feed(out);
  ExpectShows(canvas, frame, SixelPainter::Place(surface), 10, 20, 2);
  // Only registers 0-15 are defined.
  EXPECT_EQ(out.find("#16;"), std::string::npos);

  // Seventeen colours for sixteen registers: the one least used takes the nearest.
  frame.At(0, 0) = 3;
  out.clear();
  painter.Paint(frame.pixels.data(), frame.dac, surface, out);
  EXPECT_EQ(out.find("#16;"), std::string::npos);
}

// --- Kitty ---------------------------------------------------------------------------------------

std::vector<uint8_t> Base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<uint32_t>(value(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return bytes;
}

TEST(KittyPainter, Base64) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"\xff\xfe\xfd\x00"s, "//79AA=="}};
  for (const auto& [bytes, text] : cases) {
    std::string out;
    AppendBase64(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(out, text);
  }
}

struct KittyImage {
  std::map<std::string, std::string> keys;  // of the first chunk
  std::vector<uint8_t> rgb;
  size_t chunks = 0;
  size_t longest_chunk = 0;
};

KittyImage ReadKittyStream(std::string_view out) {
  KittyImage image;
  std::string base64;
  size_t at = 0;
  while ((at = out.find("\x1b_G", at)) != std::string_view::npos) {
    const size_t end = out.find("\x1b\\", at);
    const std::string_view body = out.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    const std::string_view control = body.substr(0, semicolon);
    if (image.chunks == 0) {
      size_t from = 0;
      while (from < control.size()) {
        const size_t comma = std::min(control.find(',', from), control.size());
        const std::string_view pair = control.substr(from, comma - from);
        image.keys[std::string(pair.substr(0, pair.find('=')))] =
            std::string(pair.substr(pair.find('=') + 1));
        from = comma + 1;
      }
    } else {
      // Only what a continuation may carry; q=2 again, else an old kitty answers at the end.
      EXPECT_TRUE(control == "q=2,m=1" || control == "q=2,m=0") << control;
    }
    const std::string_view payload = body.substr(semicolon + 1);
    image.longest_chunk = std::max(image.longest_chunk, payload.size());
    EXPECT_EQ(payload.size() % 4, 0u);
    base64 += payload;
    ++image.chunks;
    at = end + 2;
  }
  const std::vector<uint8_t> compressed = Base64Decode(base64);
  const int width = std::atoi(image.keys["s"].c_str());
  const int height = std::atoi(image.keys["v"].c_str());
  image.rgb.resize(static_cast<size_t>(width) * height * 3);
  uLongf size = static_cast<uLongf>(image.rgb.size());
  EXPECT_EQ(uncompress(image.rgb.data(), &size, compressed.data(), compressed.size()), Z_OK);
  EXPECT_EQ(size, image.rgb.size());
  return image;
}

TEST(KittyPainter, OneImageReplacedFrameByFrameInExactColours) {
  const PictureSurface surface{{100, 40}, 8, 17};
  const PixelPlacement placement = FitPixels(surface);
  Frame frame = Detailed();
  KittyPainter painter;
  std::string out;
  ASSERT_TRUE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  KittyImage image = ReadKittyStream(out);
  EXPECT_EQ(image.keys["a"], "T");
  EXPECT_EQ(image.keys["f"], "24");
  EXPECT_EQ(image.keys["o"], "z");
  EXPECT_EQ(image.keys["q"], "2");
  EXPECT_EQ(image.keys["i"], "1");
  EXPECT_EQ(image.keys["p"], "1");
  EXPECT_EQ(image.keys["m"], "1");
  EXPECT_EQ(image.keys.count("c"), 0u) << "no scaling by the terminal";
  EXPECT_EQ(image.keys["s"], std::to_string(placement.width_px));
  EXPECT_EQ(image.keys["Y"], std::to_string(placement.y_offset_px));
  EXPECT_GT(image.chunks, 1u);
  EXPECT_LE(image.longest_chunk, 4096u);
  for (int y = 0; y < placement.height_px; ++y) {
    for (int x = 0; x < placement.width_px; ++x) {
      const uint8_t* rgb = &image.rgb[static_cast<size_t>((y * placement.width_px + x) * 3)];
      const uint32_t shown = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      ASSERT_EQ(shown, frame.Colour(x * kPictureWidth / placement.width_px,
                                    y * kPictureHeight / placement.height_px))
          << x << "," << y;
    }
  }

  out.clear();
  EXPECT_FALSE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  frame.dac[frame.At(0, 0)] = {1, 2, 3};
  ASSERT_TRUE(painter.Paint(frame.pixels.data(), frame.dac, surface, out));
  image = ReadKittyStream(out);
  EXPECT_EQ(image.keys["i"], "1") << "the same image, replaced";
  EXPECT_EQ(image.rgb[0], VgaLevel(1));
  EXPECT_EQ(painter.Removal(), "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
}

// --- Pictures of other modes ---------------------------------------------------------------------

// A linear frame buffer of `width` x `height` on an 8-bit DAC: each pixel's index a pattern of its
// position, each entry components that a 6-bit DAC would cut (bit 6 or 7 set).
void ShowLinearPicture(Machine& machine, int width, int height) {
  ASSERT_TRUE(machine.SetLinearMode(width, height));
  ASSERT_TRUE(machine.SetDacWidth(8));
  uint8_t* pixels = machine.LinearFrameBuffer();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = static_cast<uint8_t>(x * 3 + y * 7);
  }
  machine.Out(kPortDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    machine.Out(kPortDacData, static_cast<uint8_t>(255 - i));
    machine.Out(kPortDacData, static_cast<uint8_t>(i | 0x80));
    machine.Out(kPortDacData, static_cast<uint8_t>(i * 37));
  }
}

uint32_t EightBitColour(uint8_t index) {
  return uint32_t{static_cast<uint8_t>(255 - index)} << 16 | uint32_t{uint8_t(index | 0x80)} << 8 |
         static_cast<uint8_t>(index * 37);
}

TEST(KittyPainter, LinearFrameBufferAtSquarePixelsInItsEightBitColours) {
  HeadlessPc pc(0);
  Machine& machine = pc.machine();
  ShowLinearPicture(machine, 160, 40);
  // 800 x 680 pixels; a 4:1 picture is bound by the width: 800 x 200, 240 pixels above.
  const PictureSurface surface{{100, 40}, 8, 17};
  KittyPainter painter;
  std::string out;
  ASSERT_TRUE(painter.Paint(*PictureOf(machine), surface, out));
  KittyImage image = ReadKittyStream(out);
  ASSERT_EQ(image.keys["s"], "800");
  ASSERT_EQ(image.keys["v"], "200");
  EXPECT_EQ(image.keys["Y"], "2");  // 240 = 14 cells of 17 and 2 pixels
  const uint8_t* pixels = machine.Picture()->pixels;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 800; ++x) {
      const uint8_t* rgb = &image.rgb[static_cast<size_t>((y * 800 + x) * 3)];
      const uint32_t shown = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      ASSERT_EQ(shown, EightBitColour(pixels[(y / 5) * 160 + x / 5])) << x << "," << y;
    }
  }

  // Mode 13h after it, on a 6-bit DAC again: the whole picture at 4:3 in the VGA's colours.
  machine.SetVideoMode(kModeGraphics320x200);
  machine.Out(kPortDacWriteIndex, 0);
  for (const int component : {0xFF, 0x20, 0x01}) {
    machine.Out(kPortDacData, static_cast<uint8_t>(component));
  }
  out.clear();
  ASSERT_TRUE(painter.Paint(*PictureOf(machine), surface, out));
  image = ReadKittyStream(out);
  EXPECT_EQ(image.keys["s"], "800");
  EXPECT_EQ(image.keys["v"], "600");
  EXPECT_EQ(image.rgb[0], VgaLevel(0xFF));
  EXPECT_EQ(image.rgb[1], VgaLevel(0x20));
  EXPECT_EQ(image.rgb[2], VgaLevel(0x01));

  // Mode 13h on an 8-bit DAC, as a 320 x 200 FLC plays: the components as they are.
  ASSERT_TRUE(machine.SetDacWidth(8));
  machine.Out(kPortDacWriteIndex, 0);
  for (const int component : {0xFF, 0x20, 0x01}) {
    machine.Out(kPortDacData, static_cast<uint8_t>(component));
  }
  out.clear();
  ASSERT_TRUE(painter.Paint(*PictureOf(machine), surface, out));
  image = ReadKittyStream(out);
  EXPECT_EQ(image.keys["v"], "600");
  EXPECT_EQ(image.rgb[0], 0xFF);
  EXPECT_EQ(image.rgb[1], 0x20);
  EXPECT_EQ(image.rgb[2], 0x01);
}

TEST(SixelPainter, LinearFrameBufferOfAnOddSizeReadsBackWhole) {
  HeadlessPc pc(0);
  Machine& machine = pc.machine();
  ShowLinearPicture(machine, 321, 203);
  const PictureSurface surface{{120, 30}, 10, 20};
  SixelPainter painter(256);
  SixelCanvas canvas(surface);
  std::string out;
  ASSERT_TRUE(painter.Paint(*PictureOf(machine), surface, out));
  canvas.Feed(out);
  // 29 rows of 20 pixels bound it: 580 high, 917 wide.
  const PixelPlacement placement = SixelPainter::Place(surface, 321, 203);
  EXPECT_EQ(placement.height_px, 580);
  EXPECT_EQ(placement.width_px, 917);
  const int left = placement.left_cell * 10;
  const uint8_t* pixels = machine.Picture()->pixels;
  for (int y = 0; y < placement.height_px; ++y) {
    for (int x = 0; x < placement.width_px; ++x) {
      const uint8_t index = pixels[(y * 203 / 580) * 321 + x * 321 / 917];
      ASSERT_LE(ComponentDifference(canvas.At(left + x, y), EightBitColour(index)), 2)
          << x << "," << y;
    }
  }

  // The same picture at another size is painted whole, not as the rows that changed.
  ShowLinearPicture(machine, 320, 240);
  out.clear();
  ASSERT_TRUE(painter.Paint(*PictureOf(machine), surface, out));
  canvas.Feed(out);
  const PixelPlacement resized = SixelPainter::Place(surface, 320, 240);
  const uint8_t last = machine.Picture()->pixels[320 * 240 - 1];
  EXPECT_LE(ComponentDifference(canvas.At(resized.left_cell * 10 + resized.width_px - 1,
                                          resized.height_px - 1),
                                EightBitColour(last)),
            2);
}

// --- Placement -----------------------------------------------------------------------------------

TEST(FitPixels, LargestFourToThreeCentred) {
  struct Case {
    PictureSurface surface;
    int usable_rows;
    bool cell_aligned;
    PixelPlacement placement;
  };
  const Case cases[] = {
      // 800 x 680: height 600, 40 pixels above: 2 cells of 17 and 6 pixels.
      {{{100, 40}, 8, 17}, 0, false, {0, 2, 0, 6, 800, 600}},
      {{{100, 40}, 8, 17}, 0, true, {0, 2, 0, 0, 800, 600}},
      // 1600 x 600: width 800, 400 to the left: 40 cells of 10.
      {{{160, 30}, 10, 20}, 0, false, {40, 0, 0, 0, 800, 600}},
      {{{160, 30}, 10, 20}, 29, true, {41, 0, 0, 0, 773, 580}},
      // 567 x 325: width 433, 67 pixels to the left: 9 cells of 7 and 4 pixels.
      {{{81, 25}, 7, 13}, 0, false, {9, 0, 4, 0, 433, 325}},
      // 100000 x 40000: at most 8192 wide, 45904 pixels to the left, 16928 above.
      {{{100, 40}, 1000, 1000}, 0, false, {45, 16, 904, 928, 8192, 6144}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPixels(c.surface, c.usable_rows, c.cell_aligned), c.placement)
        << c.surface.cells.columns << "x" << c.surface.cells.rows;
  }
}

TEST(SixelPainter, PlacesThePictureOnTheNearestCellToTheMiddleAboveTheLastRow) {
  struct Case {
    PictureSurface surface;
    PixelPlacement placement;
  };
  const Case cases[] = {
      // 800 x 663 above the last row: 800 x 600; 40 pixels above it in the middle of all 680,
      // 2.35 cells.
      {{{100, 40}, 8, 17}, {0, 2, 0, 0, 800, 600}},
      // 773 x 580 fills the 29 rows above the last: it cannot go down half a cell.
      {{{160, 30}, 10, 20}, {41, 0, 0, 0, 773, 580}},
      // 600 x 450 in 600 x 782 (46 rows of 17): 166 pixels above, 9.8 cells, so 10.
      {{{75, 47}, 8, 17}, {0, 10, 0, 0, 600, 450}},
      // One row: nothing above it to keep free; 309 pixels to the left, 38.6 cells.
      {{{80, 1}, 8, 16}, {39, 0, 0, 0, 21, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SixelPainter::Place(c.surface), c.placement)
        << c.surface.cells.columns << "x" << c.surface.cells.rows;
  }
}

TEST(FitPixels, SquarePixelsOfAnySize) {
  struct Case {
    int width, height;
    PixelPlacement placement;
  };
  // An area of 800 x 680 pixels (cells of 8 x 17).
  const Case cases[] = {
      {640, 480, {0, 2, 0, 6, 800, 600}},      // 4:3 as mode 13h
      {4096, 1, {0, 19, 0, 16, 800, 1}},       // at least a pixel high
      {1, 4096, {49, 0, 7, 0, 1, 680}},        // at least a pixel wide
      {321, 203, {0, 5, 0, 2, 800, 505}},      // 800 x 505.9, rounded down
      {200, 320, {23, 0, 3, 0, 425, 680}},     // portrait: height-bound
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPixels({{100, 40}, 8, 17}, 0, false, c.width, c.height), c.placement)
        << c.width << "x" << c.height;
  }
}

// --- The terminal's answers ----------------------------------------------------------------------

TEST(TerminalAnswerReader, TakesTheAnswersAndKeepsTheKeys) {
  struct Case {
    std::vector<std::string> reads;
    bool kitty, done, sixel;
    int registers, cell_width, cell_height;
    std::string others;
    bool synchronized;
  };
  const Case cases[] = {
      {{"\x1b_Gi=31;OK\x1b\\\x1b[?62;c"}, true, true, false, 0, 0, 0, "", false},
      {{"\x1b_Gi=31;ENOENT:no\x1b\\\x1b[?62;4;22c"}, false, true, true, 0, 0, 0, "", false},
      // 4 as a whole attribute only.
      {{"\x1b[?64;14;24;42c"}, false, true, false, 0, 0, 0, "", false},
      {{"\x1b[?4c"}, false, true, false, 0, 0, 0, "", false},  // the first is the terminal class
      {{"\x1b[?1;0;256S\x1b[6;17;8t\x1b[?63;4c"}, false, true, true, 256, 8, 17, "", false},
      {{"\x1b[?1;3;0S\x1b[?63;4c"}, false, true, true, 0, 0, 0, "", false},  // registers: an error
      // A cell size no font has, or a number past int's range: none told.
      {{"\x1b[6;2000;9t\x1b[6;17;99999999999t\x1b[?63c"}, false, true, false, 0, 0, 0, "", false},
      // Split across reads, with keys typed before, between and after.
      {{"a\x1b_Gi=3", "1;OK\x1b", "\\b\x1b[?6", "2;4c", "c"},
       true, true, true, 0, 0, 0, "abc", false},
      {{"x\x1b[A"}, false, false, false, 0, 0, 0, "x\x1b[A", false},
      // An Esc on its own, once no more comes.
      {{"\x1b"}, false, false, false, 0, 0, 0, "\x1b", false},
      // Synchronized output: mode 2026 set or reset is there; not recognised (0) or
      // permanently reset (4) is not; the answer may come in pieces.
      {{"\x1b[?2026;2$y\x1b[?62c"}, false, true, false, 0, 0, 0, "", true},
      {{"\x1b[?2026;1", "$", "y\x1b[?62c"}, false, true, false, 0, 0, 0, "", true},
      {{"\x1b[?2026;0$y\x1b[?2026;4$y\x1b[?62c"}, false, true, false, 0, 0, 0, "", false},
  };
  for (const Case& c : cases) {
    TerminalAnswerReader reader;
    std::string others;
    for (const std::string& read : c.reads) {
      reader.Feed(read);
      others += reader.TakeOthers(false);
    }
    others += reader.TakeOthers(true);
    const TerminalAnswers& a = reader.answers();
    const std::string name = ::testing::PrintToString(c.reads);
    EXPECT_EQ(a.kitty_graphics, c.kitty) << name;
    EXPECT_EQ(reader.done(), c.done) << name;
    EXPECT_EQ(a.sixel, c.sixel) << name;
    EXPECT_EQ(a.colour_registers, c.registers) << name;
    EXPECT_EQ(a.cell_width_px, c.cell_width) << name;
    EXPECT_EQ(a.cell_height_px, c.cell_height) << name;
    EXPECT_EQ(others, c.others) << name;
    EXPECT_EQ(a.synchronized_output, c.synchronized) << name;
  }
}

TEST(GraphicsChoice, WhatIsAskedAndWhatIsChosen) {
  EXPECT_EQ(GraphicsQueries(GraphicsChoice::Auto, false),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?1;1;0S\x1b[?2026$p\x1b[c");
  EXPECT_EQ(GraphicsQueries(GraphicsChoice::Sixel, true),
            "\x1b[?1;1;0S\x1b[16t\x1b[?2026$p\x1b[c");
  EXPECT_EQ(GraphicsQueries(GraphicsChoice::Blocks, true), "\x1b[?2026$p\x1b[c");
  TerminalAnswers both;
  both.kitty_graphics = both.sixel = true;
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::Auto, both), GraphicsProtocol::Kitty);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::Sixel, both), GraphicsProtocol::Sixel);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::Auto, TerminalAnswers{}), GraphicsProtocol::Blocks);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::Kitty, TerminalAnswers{}), GraphicsProtocol::Kitty);
  EXPECT_EQ(ParseGraphicsChoice("sixel"), GraphicsChoice::Sixel);
  EXPECT_EQ(ParseGraphicsChoice("Sixel"), std::nullopt);
  EXPECT_TRUE(InsideMultiplexer("screen.xterm-256color", nullptr, nullptr));
  EXPECT_TRUE(InsideMultiplexer("tmux-256color", nullptr, nullptr));
  EXPECT_TRUE(InsideMultiplexer("xterm", "/tmp/tmux-0/default,1,0", nullptr));
  EXPECT_TRUE(InsideMultiplexer("xterm", nullptr, "1234.pts-0.host"));
  EXPECT_FALSE(InsideMultiplexer("xterm-kitty", "", nullptr));
}

}  // namespace
}  // namespace platform
