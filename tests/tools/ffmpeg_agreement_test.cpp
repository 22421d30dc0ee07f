// fli2png's pictures against an independent FLI decoder, ffmpeg, on real-world animations made
// elsewhere and on our own: the same number of pictures, the same palette index at every pixel,
// and the same colours once each decoder's way of widening 6-bit components is allowed for.
//
// Alignment: ffmpeg gives one picture per frame record too, records without data (a repeat of the
// picture before) and the ring frame included, and is told to keep them all (-fps_mode
// passthrough), so picture k of one is picture k of the other. A file that ends before its ring
// frame: fli2png stops after the last whole record and says where the file ends, and ffmpeg has
// given just as many.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vga_bios_palettes.h"
#include "tests/tools/tool_runs.h"
#include "tools/fli2png/indexed_png_writer.h"
#include "tools/fli_writer/fli_writer.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPixels = 64000;
constexpr size_t kPaletteBytes = 1024;  // ffmpeg's pal8: 256 entries of B, G, R, A after the pixels

std::vector<IndexedPicture> FfmpegPictures(const fs::path& file) {
  const CommandResult run =
      RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt",
                  "pal8", "-fps_mode", "passthrough", "-"});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string& bytes = run.standard_output;
  EXPECT_EQ(bytes.size() % (kPixels + kPaletteBytes), 0u);
  std::vector<IndexedPicture> pictures;
  for (size_t at = 0; at + kPixels + kPaletteBytes <= bytes.size(); at += kPixels + kPaletteBytes) {
    IndexedPicture picture;
    picture.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + kPixels));
    for (size_t i = 0; i < 256; ++i) {
      const auto* entry = reinterpret_cast<const uint8_t*>(bytes.data() + at + kPixels + 4 * i);
      picture.palette[i] = {entry[2], entry[1], entry[0]};
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// The 6-bit value that fli2png shows as `shown`, or -1 when none is shown so.
std::array<int, 256> SixBitValueOfShown() {
  std::array<int, 256> value{};
  value.fill(-1);
  for (int v = 0; v < 64; ++v) value[fli2png::ShownComponent(static_cast<uint8_t>(v))] = v;
  return value;
}

std::vector<fs::path> FilesToCompare() {
  std::vector<fs::path> files;
  if (fs::is_directory(PELVANO_REAL_FLI_DIR)) {
    for (const auto& entry : fs::directory_iterator(PELVANO_REAL_FLI_DIR)) {
      if (entry.path().extension() == ".fli") files.push_back(entry.path());
    }
  }
  for (const auto& entry : fs::directory_iterator(PELVANO_ANIMATIONS_DIR))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FfmpegAgreement : public ::testing::TestWithParam<fs::path> {};

TEST_P(FfmpegAgreement, ShowsTheSamePicturesAndColours) {
  const fs::path& file = GetParam();
  const TempFolder out;
  const CommandResult ours = RunCommand({FLI2PNG_PATH, file.string(), out.path().string()});
  const std::vector<fs::path> pngs = NumberedPngs(out.path());
  const std::vector<IndexedPicture> theirs = FfmpegPictures(file);

  if (ours.exit_code != 0) {
    // Only a file cut short may end otherwise.
    EXPECT_EQ(ours.exit_code, 1) << ours.standard_error;
    EXPECT_NE(ours.standard_error.find(": the file ends inside frame "), std::string::npos)
        << ours.standard_error;
  }
  ASSERT_EQ(pngs.size(), theirs.size());
  ASSERT_FALSE(pngs.empty());

  const std::array<int, 256> six_bit_of = SixBitValueOfShown();
  // How ffmpeg widens each 6-bit value: it must be one 8-bit value per 6-bit value throughout.
  std::map<int, std::set<int>> ffmpeg_shows;
  for (size_t k = 0; k < pngs.size(); ++k) {
    SCOPED_TRACE("picture " + std::to_string(k + 1));
    const IndexedPicture mine = ReadIndexedPng(pngs[k]);
    ASSERT_EQ(mine.pixels.size(), kPixels);
    if (mine.pixels != theirs[k].pixels) {
      size_t first = 0;
      while (mine.pixels[first] == theirs[k].pixels[first]) ++first;
      FAIL() << "pixels differ first at x " << first % 320 << ", y " << first / 320;
    }
    // Only the colours that some pixel shows are compared: ffmpeg leaves unused entries as it
    // likes.
    std::array<bool, 256> used{};
    for (const uint8_t index : mine.pixels) used[index] = true;
    for (size_t i = 0; i < 256; ++i) {
      if (!used[i]) continue;
      for (size_t c = 0; c < 3; ++c) {
        const int v = six_bit_of[mine.palette[i][c]];
        ASSERT_GE(v, 0) << "entry " << i << " shows a value no 6-bit component gives";
        const int shown = theirs[k].palette[i][c];
        // Widening rules differ by rounding only: never by a whole 6-bit step.
        ASSERT_LE(std::abs(shown - mine.palette[i][c]), 2) << "entry " << i << " component " << c;
        ffmpeg_shows[v].insert(shown);
      }
    }
  }
  for (const auto& [v, shown] : ffmpeg_shows) {
    EXPECT_EQ(shown.size(), 1u) << "ffmpeg shows 6-bit value " << v << " in more than one way";
  }
}

// Where a difference is ours to keep: a file whose frame 1 sets no colours shows the palette the
// VGA BIOS loaded with mode 13h, as a PC showed it; ffmpeg's decoder starts from black.
TEST(FfmpegDisagreement, ColoursNoFrameHasSetAreTheVgaDefaultsNotBlack) {
  namespace fw = fli_writer;
  fw::Picture every_index(fw::kPixels);
  for (size_t i = 0; i < every_index.size(); ++i) every_index[i] = static_cast<uint8_t>(i);
  fw::Animation animation;
  animation.frames = {fw::FrameOf({fw::CopyChunk(every_index)}), fw::Frame{}};
  const TempFolder out;
  const fs::path file = out.path() / "no-palette.fli";
  fw::WriteFile(file, fw::EncodeFile(animation));
  const CommandResult ours = RunCommand({FLI2PNG_PATH, file.string(), out.path().string()});
  ASSERT_EQ(ours.exit_code, 0) << ours.standard_error;
  const IndexedPicture mine = ReadIndexedPng(out.path() / "0001.png");
  const std::vector<IndexedPicture> theirs = FfmpegPictures(file);
  ASSERT_FALSE(theirs.empty());
  EXPECT_TRUE(mine.pixels == theirs[0].pixels);
  const auto& white = platform::VgaDefaultPalette()[15];
  EXPECT_EQ(mine.palette[15], (Rgb{fli2png::ShownComponent(white[0]),
                                   fli2png::ShownComponent(white[1]),
                                   fli2png::ShownComponent(white[2])}));
  EXPECT_EQ(theirs[0].palette[15], (Rgb{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Files, FfmpegAgreement, ::testing::ValuesIn(FilesToCompare()),
                         [](const ::testing::TestParamInfo<fs::path>& param_info) {
                           std::string name = param_info.param.filename().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tools_test
