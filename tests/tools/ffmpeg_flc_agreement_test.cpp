// fli2png's pictures of FLC files against an independent FLC decoder, ffmpeg's. ffmpeg writes no
// FLC, so the files are our own writer's, made to reach every chunk kind: odd and even widths,
// word deltas with the last pixel of odd-width lines, line deltas, byte runs, copies, black
// frames, 8-bit and 6-bit palettes, a prefix record and a thumbnail. The pictures agree pixel
// for pixel and, for 8-bit palettes, colour for colour; 6-bit components may differ by the
// decoders' rounding when widened.
//
// Where ffmpeg reads FLC otherwise, the cases stay out of its way: it puts the last pixel of an
// odd-width word-delta line at the end of its own padded row, not in the picture's last column
// (that column is checked against the writer's pictures in the playback suite instead), and it
// takes the rows of a copy chunk as padded to a multiple of 4 bytes, so copies are compared at
// such a width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/tools/tool_runs.h"
#include "tools/fli_writer/fli_writer.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;
namespace fw = fli_writer;
using fw::FlcCoding;

std::vector<IndexedPicture> FfmpegPictures(const fs::path& file, int width, int height) {
  const CommandResult run =
      RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt",
                  "pal8", "-fps_mode", "passthrough", "-"});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t picture_bytes = pixel_count + 1024;  // the pixels, then 256 entries of B, G, R, A
  const std::string& bytes = run.standard_output;
  EXPECT_EQ(bytes.size() % picture_bytes, 0u);
  std::vector<IndexedPicture> pictures;
  for (size_t at = 0; at + picture_bytes <= bytes.size(); at += picture_bytes) {
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + pixel_count));
    for (size_t i = 0; i < 256; ++i) {
      const auto* entry = reinterpret_cast<const uint8_t*>(bytes.data() + at + pixel_count + 4 * i);
      picture.palette[i] = {entry[2], entry[1], entry[0]};
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// Discs of changing colours moving over stripes, with single changed pixels in the last column and
// a row of single pixels between runs of 3, which takes a byte run more than 255 packets a line
// from 512 pixels wide.
std::vector<fw::Picture> Pictures(int width, int height, int count) {
  std::vector<fw::Picture> pictures;
  std::mt19937 random(11);
  for (int k = 0; k < count; ++k) {
    fw::Picture picture(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int dx = x - (width / 4 + 9 * k);
        const int dy = y - (height / 3 + 4 * k);
        uint8_t value = static_cast<uint8_t>((y / 8) % 16);
        if (dx * dx + dy * dy < (height / 5) * (height / 5)) value = static_cast<uint8_t>(100 + k);
        if (y == height / 2 && x % 4 == 0) value = static_cast<uint8_t>(random() & 0xFF);
        if (x == width - 1 && (y + k) % 7 == 0) value = static_cast<uint8_t>(random() & 0xFF);
        picture[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            value;
      }
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

struct Case {
  const char* name;
  int width;
  int height;
  FlcCoding coding;
  bool last_column_compared = true;
};

class FfmpegFlcAgreement : public ::testing::TestWithParam<Case> {};

TEST_P(FfmpegFlcAgreement, ShowsTheSamePicturesAndColours) {
  const Case& c = GetParam();
  const std::vector<fw::Picture> pictures = Pictures(c.width, c.height, 6);
  std::vector<fw::Palette256> palettes;
  for (int k = 0; k < 6; ++k) {
    fw::Palette256 palette{};
    for (int i = 0; i < 256; ++i) {
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(k < 3 ? 77 : 77 + 30 * k)};
    }
    palettes.push_back(palette);
  }
  fw::FlcAnimation animation =
      fw::EncodeFlcAnimation(pictures, palettes, c.width, c.height, 50, c.coding);
  animation.prefix = fw::FrameOf({fw::RawChunk(0x0010, fw::Bytes(20, 0))});
  animation.frames[0].chunks.insert(animation.frames[0].chunks.begin(),
                                    fw::ThumbnailChunk(4, 4, fw::Bytes(16, 3)));
  // A 6-bit palette chunk on frame 3: entries 250 to 255.
  std::vector<fw::Rgb> six_bit(6, fw::Rgb{63, 31, 1});
  animation.frames[3].chunks.push_back(fw::PaletteChunk({{.skip = 250, .colours = six_bit}}));

  const TempFolder folder;
  const fs::path file = folder.path() / "anim.flc";
  fw::WriteFile(file, fw::EncodeFlcFile(animation));
  const fs::path out = folder.path() / "out";
  const CommandResult ours = RunCommand({FLI2PNG_PATH, file.string(), out.string()});
  ASSERT_EQ(ours.exit_code, 0) << ours.standard_error;
  const std::vector<fs::path> pngs = NumberedPngs(out);
  std::vector<IndexedPicture> theirs = FfmpegPictures(file, c.width, c.height);
  ASSERT_EQ(pngs.size(), theirs.size());
  ASSERT_EQ(pngs.size(), 7u);
  for (size_t k = 0; k < pngs.size(); ++k) {
    SCOPED_TRACE("picture " + std::to_string(k + 1));
    IndexedPicture mine = ReadIndexedPng(pngs[k]);
    ASSERT_EQ(mine.width, c.width);
    ASSERT_EQ(mine.height, c.height);
    if (!c.last_column_compared) {
      for (size_t y = 0; y < static_cast<size_t>(c.height); ++y) {
        mine.pixels[y * static_cast<size_t>(c.width) + static_cast<size_t>(c.width) - 1] = 0;
        theirs[k].pixels[y * static_cast<size_t>(c.width) + static_cast<size_t>(c.width) - 1] = 0;
      }
    }
    if (mine.pixels != theirs[k].pixels) {
      size_t first = 0;
      while (mine.pixels[first] == theirs[k].pixels[first]) ++first;
      FAIL() << "pixels differ first at x " << first % static_cast<size_t>(c.width) << ", y "
             << first / static_cast<size_t>(c.width);
    }
    for (size_t i = 0; i < 256; ++i) {
      for (size_t component = 0; component < 3; ++component) {
        const int difference =
            std::abs(mine.palette[i][component] - theirs[k].palette[i][component]);
        ASSERT_LE(difference, i >= 250 && k >= 3 && k < 6 ? 3 : 0)
            << "entry " << i << " component " << component;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FfmpegFlcAgreement,
    ::testing::Values(Case{"OddWordDelta", 321, 203, FlcCoding::WordDelta, false},
                      Case{"WideSmallest", 640, 480, FlcCoding::Smallest},
                      Case{"VgaSizeLineDelta", 320, 200, FlcCoding::LineDelta},
                      Case{"OddByteRun", 321, 203, FlcCoding::ByteRun},
                      Case{"WideByteRun", 640, 480, FlcCoding::ByteRun},
                      Case{"Copy", 324, 203, FlcCoding::Copy},
                      Case{"BlackThenWordDelta", 200, 100, FlcCoding::BlackThenWordDelta}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace tools_test
