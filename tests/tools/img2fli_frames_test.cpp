// The frames img2fli's coder writes, as pelvano's own player plays the file: every picture and
// palette as given, each frame in the chunk kinds that are smallest for it (one fixture for each
// kind chosen), FLI and FLC, odd widths and 4,096-wide lines; and the timing of GIF delays.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "playback/fli_format.h"
#include "tests/tools/tool_runs.h"
#include "tools/fli2png/frame_render.h"
#include "tools/img2fli/animation_coder.h"
#include "tools/img2fli/frame_timing.h"

namespace img2fli {
namespace {

namespace fs = std::filesystem;
using Picture = std::vector<uint8_t>;
using Kinds = std::vector<uint16_t>;

// The chunk kinds of each frame record after the header, the ring frame last.
std::vector<Kinds> RecordKinds(const fli_writer::Bytes& file) {
  std::vector<Kinds> records;
  for (size_t at = 128; at + 16 <= file.size();) {
    const uint32_t size = playback::ReadU32(&file[at]);
    const uint16_t chunks = playback::ReadU16(&file[at + 6]);
    Kinds& kinds = records.emplace_back();
    size_t chunk_at = at + 16;
    for (uint16_t i = 0; i < chunks; ++i) {
      kinds.push_back(playback::ReadU16(&file[chunk_at + 4]));
      chunk_at += playback::ReadU32(&file[chunk_at]);
    }
    EXPECT_EQ(chunk_at, at + size) << "record " << records.size();
    at += size;
  }
  return records;
}

struct Shown {
  Picture pixels;
  platform::DacPalette colours;
};

std::vector<Shown> Played(const fli_writer::Bytes& file, Format format) {
  const tools_test::TempFolder folder;
  const fs::path path = folder.path() / (format == Format::Fli ? "a.fli" : "a.flc");
  fli_writer::WriteFile(path, file);
  std::vector<Shown> shown;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(path.string(), [&](const fli2png::ShownFrame& frame) {
        shown.push_back({Picture(frame.pixels.begin(), frame.pixels.end()), *frame.colours});
        return true;
      });
  EXPECT_EQ(outcome.result, fli2png::RenderResult::Played) << outcome.error_output;
  return shown;
}

FilePalette Colours(int seed, bool six_bits) {
  FilePalette palette{};
  for (int i = 0; i < 256; ++i) {
    const int mask = six_bits ? 63 : 255;
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>((i * 7 + seed) & mask),
                                       static_cast<uint8_t>((i * 3) & mask),
                                       static_cast<uint8_t>((255 - i) & mask)};
  }
  return palette;
}

uint8_t Widened(uint8_t six) { return static_cast<uint8_t>((six * 255 + 31) / 63); }

struct Case {
  std::string name;
  Format format;
  int width;
  int height;
  // Picture k of the animation, from the one before (empty for k = 0).
  std::function<Picture(int k, const Picture& before, int width, int height)> picture;
  int pictures;
  std::vector<Kinds> kinds;  // of each record, the ring frame last; empty: not checked
  bool palette_changes = false;
};

Picture Noise(int width, int height, int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  Picture picture(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& pixel : picture) pixel = static_cast<uint8_t>(random());
  return picture;
}

Picture Stripes(int width, int height) {
  Picture picture(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i / width / 3 + 1);
  return picture;
}

// A square of `value` at (x, y) on `picture`.
Picture WithSquare(Picture picture, int width, int x, int y, int side, uint8_t value) {
  for (int row = y; row < y + side; ++row) {
    for (int column = x; column < x + side; ++column) {
      picture[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
          value;
    }
  }
  return picture;
}

constexpr uint16_t kPalette = 11, kLine = 12, kBlack = 13, kRun = 15, kCopy = 16, kPalette8 = 4,
                   kWord = 7;

class CodedFrames : public testing::TestWithParam<Case> {};

TEST_P(CodedFrames, PlayAsGivenInTheSmallestChunks) {
  const Case& c = GetParam();
  const bool fli = c.format == Format::Fli;
  AnimationCoder coder(PictureShape{c.format, c.width, c.height});
  std::vector<Picture> pictures;
  std::vector<FilePalette> palettes;
  for (int k = 0; k < c.pictures; ++k) {
    pictures.push_back(c.picture(k, k == 0 ? Picture() : pictures.back(), c.width, c.height));
    palettes.push_back(Colours(c.palette_changes ? k : 0, fli));
    coder.Add(pictures.back(), palettes.back());
  }
  const fli_writer::Bytes file = coder.Finish(fli ? 5 : 70);
  EXPECT_EQ(playback::ReadU32(file.data()), file.size());
  EXPECT_EQ(playback::ReadU16(&file[6]), c.pictures);
  if (!c.kinds.empty()) {
    EXPECT_EQ(RecordKinds(file), c.kinds);
  }

  const std::vector<Shown> shown = Played(file, c.format);
  ASSERT_EQ(shown.size(), pictures.size() + 1);
  for (size_t k = 0; k < shown.size(); ++k) {
    const size_t source = k % pictures.size();  // the ring frame shows frame 1 again
    EXPECT_EQ(shown[k].pixels, pictures[source]) << "record " << k + 1;
    for (size_t i = 0; i < 256; ++i) {
      const fli_writer::Rgb& given = palettes[source][i];
      const std::array<uint8_t, 3> expected =
          fli ? std::array<uint8_t, 3>{Widened(given.red), Widened(given.green), Widened(given.blue)}
              : std::array<uint8_t, 3>{given.red, given.green, given.blue};
      ASSERT_EQ(shown[k].colours[i], expected) << "record " << k + 1 << " entry " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Img2fli, CodedFrames,
    testing::Values(
        // Frame 1 black, then a small square: black; the line delta; back to black.
        Case{"BlackThenSquare", Format::Fli, 320, 200,
             [](int k, const Picture&, int w, int h) {
               Picture black(static_cast<size_t>(w * h), 0);
               return k == 0 ? black : WithSquare(black, w, 100, 50, 10, 9);
             },
             2, {{kBlack, kPalette}, {kLine}, {kBlack}}},
        // Noise: a copy; then stripes: a byte run; unchanged: an empty record.
        Case{"NoiseStripesSame", Format::Fli, 320, 200,
             [](int k, const Picture& before, int w, int h) {
               return k == 0 ? Noise(w, h, 1) : k == 1 ? Stripes(w, h) : before;
             },
             3, {{kPalette, kCopy}, {kRun}, {}, {kCopy}}},
        // A few squares on black: black, then the line delta from black.
        Case{"SquaresOnBlack", Format::Fli, 320, 200,
             [](int k, const Picture&, int w, int h) {
               Picture black(static_cast<size_t>(w * h), 0);
               return WithSquare(WithSquare(black, w, 5 + k, 7, 20, 3), w, 200, 150, 30, 4);
             },
             2, {{kPalette, kBlack, kLine}, {kLine}, {kLine}}},
        // Only the palette changes: its changed runs alone.
        Case{"PaletteOnly", Format::Fli, 320, 200,
             [](int k, const Picture& before, int w, int h) {
               return k == 0 ? Stripes(w, h) : before;
             },
             2, {{kPalette, kRun}, {kPalette}, {kPalette}}, true},
        // An FLC: a word delta for runs of 2-pixel words, the 8-bit palette chunk.
        Case{"FlcWords", Format::Flc, 640, 480,
             [](int k, const Picture& before, int w, int h) {
               if (k == 0) return Stripes(w, h);
               Picture picture = before;
               for (int y = 100; y < 140; ++y) {
                 for (int x = 10; x < 300; ++x) {
                   picture[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(x % 2 + 40);
                 }
               }
               return picture;
             },
             2, {{kPalette8, kRun}, {kWord}, {kWord}}},
        // Two-pixel words repeated on black: black, then the word delta from black.
        Case{"FlcBlackThenWords", Format::Flc, 400, 300,
             [](int, const Picture&, int w, int h) {
               Picture picture(static_cast<size_t>(w * h), 0);
               for (int y = 40; y < 60; ++y) {
                 for (int x = 20; x < 380; ++x) {
                   picture[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(x % 2 + 1);
                 }
               }
               return picture;
             },
             1, {{kPalette8, kBlack, kWord}, {}}},
        // Odd widths: every kind reaches the last column, without the last-pixel word.
        Case{"FlcOddWidth", Format::Flc, 321, 7,
             [](int k, const Picture& before, int w, int h) {
               if (k == 0) return Noise(w, h, 5);
               Picture picture = before;
               for (int y = 0; y < h; y += 2) picture[static_cast<size_t>(y * w + w - 1)] ^= 0x55;
               if (k == 2) picture = WithSquare(picture, w, 300, 1, 5, 77);
               return picture;
             },
             4, {}},
        Case{"FlcOnePixel", Format::Flc, 1, 1,
             [](int k, const Picture&, int, int) { return Picture{static_cast<uint8_t>(k * 3)}; },
             3, {}},
        // 4,096 columns: skips past a skip byte's 255, runs and literals past a packet's limits.
        Case{"Flc4096Wide", Format::Flc, 4096, 6,
             [](int k, const Picture& before, int w, int h) {
               if (k == 0) return Stripes(w, h);
               Picture picture = before;
               for (int x = 0; x < w; x += 700 + k) picture[static_cast<size_t>(2 * w + x)] = 200;
               return WithSquare(picture, w, 4000 - k * 300, 1, 4, static_cast<uint8_t>(k));
             },
             4, {}, true},
        Case{"FlcRandomChanges", Format::Flc, 64, 64,
             [](int k, const Picture& before, int w, int h) {
               if (k == 0) return Noise(w, h, 9);
               Picture picture = before;
               std::mt19937 random(static_cast<unsigned>(k));
               for (int i = 0; i < 200; ++i) picture[random() % picture.size()] = random() % 4;
               return picture;
             },
             6, {}, true}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(FrameTiming, GifDelaysBecomeRecordsOfOneFrameTimeWithinItOfTheWhole) {
  struct TimingCase {
    std::vector<uint32_t> delays_ms;
    bool jiffies;
    uint32_t speed;
    std::vector<uint32_t> records;
  };
  const std::vector<TimingCase> cases = {
      {{100, 100, 100}, false, 100, {1, 1, 1}},
      {{100, 300, 200}, false, 100, {1, 3, 2}},
      {{100, 300, 200}, true, 7, {1, 3, 2}},  // 7, 21 and 14 jiffies
      // 20 ms is 1.4 jiffies: 1, 2, 1, 2, 1 with the rounding carried.
      {{20, 20, 20, 20, 20}, true, 1, {1, 2, 1, 2, 1}},
      // A frame time that divides them all takes too many records: the shortest instead.
      {{100, 110, 100}, false, 100, {1, 1, 1}},
  };
  for (const TimingCase& c : cases) {
    const FrameTiming timing = TimingOf(c.delays_ms, c.jiffies);
    EXPECT_EQ(timing.speed, c.speed);
    EXPECT_EQ(timing.records, c.records);
  }
}

}  // namespace
}  // namespace img2fli
