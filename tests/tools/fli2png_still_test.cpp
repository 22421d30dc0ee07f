// fli2png --frame / --size: one picture of an animation, as a user asks for it and as a file
// manager's thumbnailer entry asks for it.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/tool_runs.h"
#include "tools/fli2png/still_picture.h"
#include "tools/fli_writer/fli_writer.h"

namespace fli2png {
void PrintTo(const PictureSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }
}  // namespace fli2png

namespace tools_test {
namespace {

namespace fs = std::filesystem;
namespace fw = fli_writer;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  fli2png::PictureSize Size() const { return {width, height}; }
  Rgb At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

RgbPicture ReadRgbPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbPicture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
  }
  return picture;
}

// Left half colour index `left`, right half `right`, of a width x height picture.
fw::Picture Halves(int width, int height, uint8_t left, uint8_t right) {
  fw::Picture picture(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture[static_cast<size_t>(y) * width + x] = x < width / 2 ? left : right;
    }
  }
  return picture;
}

// Frame 1 black all over; frame 2 two indices of the same black; frame 3 red and blue halves;
// frame 4 the other way round.
fw::Bytes BlackThenHalves() {
  fw::Palette palette{};
  palette[7] = {0, 0, 0};
  palette[1] = {63, 0, 0};
  palette[2] = {0, 0, 63};
  const std::vector<fw::Picture> pictures = {fw::Picture(fw::kPixels, 0), Halves(320, 200, 0, 7),
                                             Halves(320, 200, 1, 2), Halves(320, 200, 2, 1)};
  return fw::EncodeFile(fw::EncodeAnimation(pictures, std::vector<fw::Palette>(4, palette), 2));
}

class Fli2PngStill : public ::testing::Test {
 protected:
  fs::path Write(const fw::Bytes& bytes, const std::string& name = "anim.fli") {
    const fs::path path = folder_.path() / name;
    fw::WriteFile(path, bytes);
    return path;
  }
  CommandResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), FLI2PNG_PATH);
    return RunCommand(arguments);
  }
  fs::path Out(const std::string& name = "still.png") const { return folder_.path() / name; }

  TempFolder folder_;
};

TEST_F(Fli2PngStill, ScaledToFitTheFirstFrameNotAllOneColourAt4To3) {
  const fs::path file = Write(BlackThenHalves());
  const CommandResult run = Run({"--size", "64", file.string(), Out().string()});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const RgbPicture still = ReadRgbPng(Out());
  ASSERT_EQ(still.Size(), (fli2png::PictureSize{64, 48}));
  // Frame 3: 160 source columns a side make exactly 32 of 64.
  EXPECT_EQ(still.At(0, 0), kRed);
  EXPECT_EQ(still.At(31, 47), kRed);
  EXPECT_EQ(still.At(32, 0), kBlue);
  EXPECT_EQ(still.At(63, 47), kBlue);
}

TEST_F(Fli2PngStill, AFrameAskedForIsThePictureFli2pngWritesForItsRecord) {
  const fs::path file = Write(BlackThenHalves());
  ASSERT_EQ(Run({file.string(), (folder_.path() / "all").string()}).exit_code, 0);
  for (const std::string frame : {"1", "2", "4", "5"}) {
    SCOPED_TRACE(frame);
    const CommandResult run = Run({"--frame", frame, file.string(), Out().string()});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const IndexedPicture still = ReadIndexedPng(Out());
    const IndexedPicture listed =
        ReadIndexedPng(folder_.path() / "all" / ("000" + frame + ".png"));
    EXPECT_EQ(still.width, 320);
    EXPECT_EQ(still.pixels, listed.pixels);
    EXPECT_EQ(still.palette, listed.palette);
  }
  // Scaled, frame 2 is black: its two indices show one colour.
  ASSERT_EQ(Run({"--frame", "2", "--size", "20", file.string(), Out().string()}).exit_code, 0);
  const RgbPicture still = ReadRgbPng(Out());
  EXPECT_EQ(still.Size(), (fli2png::PictureSize{20, 15}));
  EXPECT_EQ(still.At(19, 14), kBlack);
}

TEST_F(Fli2PngStill, AnAnimationAllOfOneColourGivesItsFirstFrame) {
  fw::Palette palette{};
  palette[0] = {0, 63, 0};
  const std::vector<fw::Picture> pictures(2, fw::Picture(fw::kPixels, 0));
  const fs::path file = Write(fw::EncodeFile(fw::EncodeAnimation(pictures, {palette, palette}, 2)));
  ASSERT_EQ(Run({"--size", "8", file.string(), Out().string()}).exit_code, 0);
  const RgbPicture still = ReadRgbPng(Out());
  EXPECT_EQ(still.At(7, 5), (Rgb{0, 255, 0}));
}

TEST_F(Fli2PngStill, FlcPicturesKeepTheirOwnShape) {
  fw::Palette256 palette{};
  palette[1] = {255, 0, 0};
  palette[2] = {0, 0, 255};
  const fs::path wide = Write(fw::EncodeFlcFile(fw::EncodeFlcAnimation(
                                  {Halves(100, 50, 1, 2)}, {palette}, 100, 50, 40)),
                              "wide.flc");
  ASSERT_EQ(Run({"--size", "64", wide.string(), Out().string()}).exit_code, 0);
  RgbPicture still = ReadRgbPng(Out());
  EXPECT_EQ(still.Size(), (fli2png::PictureSize{64, 32}));
  EXPECT_EQ(still.At(0, 31), kRed);
  EXPECT_EQ(still.At(63, 0), kBlue);
  ASSERT_EQ(Run({"--frame", "1", wide.string(), Out().string()}).exit_code, 0);
  EXPECT_EQ(ReadIndexedPng(Out()).width, 100);
}

TEST(FitInSquare, TheScreensShapeWithinTheSquare) {
  struct Case {
    int width, height, side;
    fli2png::PictureSize fitted;
  };
  const Case cases[] = {
      {320, 200, 128, {128, 96}},   // mode 13h: a 4:3 screen
      {320, 200, 1, {1, 1}},        // never a side of 0
      {640, 400, 128, {128, 80}},   // any other size: square pixels
      {50, 100, 64, {32, 64}},      // taller than wide
      {4096, 1, 256, {256, 1}},
      {100, 100, 4096, {4096, 4096}},  // scaled up as well
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fli2png::FitInSquare(c.width, c.height, c.side), c.fitted)
        << c.width << "x" << c.height << " in " << c.side;
  }
}

TEST_F(Fli2PngStill, NoPictureWhereTheFrameIsNotThere) {
  const fs::path file = Write(BlackThenHalves());
  fw::Bytes cut = BlackThenHalves();
  cut.resize(cut.size() / 2);  // inside frame 3
  const fs::path cut_file = Write(cut, "cut.fli");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--frame", "6", file.string()}, file.string() + " has 5 frame records; there is no frame 6"},
      {{"--frame", "4", cut_file.string()}, cut_file.string() + ": the file ends inside frame 3"},
      {{"--size", "32", (folder_.path() / "none.fli").string()},
       "cannot open " + (folder_.path() / "none.fli").string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(Out().string());
    const CommandResult run = Run(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error, "fli2png: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(Out())) << c.message;
  }
  // A frame before the cut is there.
  EXPECT_EQ(Run({"--frame", "2", cut_file.string(), Out().string()}).exit_code, 0);
}

// What a file manager runs: the entry's Exec line with %s, %i and %o filled in.
TEST_F(Fli2PngStill, TheThumbnailerEntrysCommandWritesAThumbnail) {
  std::ifstream entry(PELVANO_THUMBNAILER);
  std::string line, exec;
  while (std::getline(entry, line)) {
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  }
  ASSERT_EQ(exec.rfind("fli2png ", 0), 0u) << exec;
  const fs::path file = Write(BlackThenHalves(), "my film.fli");
  std::vector<std::string> command = {FLI2PNG_PATH};
  std::istringstream words(exec.substr(8));
  for (std::string word; words >> word;) {
    if (word == "%s") word = "128";
    if (word == "%i") word = file.string();
    if (word == "%o") word = Out().string();
    command.push_back(word);
  }
  const CommandResult run = RunCommand(command);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const RgbPicture still = ReadRgbPng(Out());
  EXPECT_EQ(still.Size(), (fli2png::PictureSize{128, 96}));
}

}  // namespace
}  // namespace tools_test
