// fli2png --frame / --size: one picture of an animation, as a user asks for it and as a file
// manager's thumbnailer entry asks for it.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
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
// Runs the built fli2png on animations that fli_writer encodes into a temporary folder, or in one
// test on a real file, then reads back the PNG and checks its size and chosen pixels. With --size
// alone the tool picks the frame to show by its colours; with --frame it takes the record asked
// for. Scaled pictures are read back as RGB, unscaled ones as indices and a palette. FitInSquare
// is the one function called directly. PrintTo sits in PictureSize's own namespace, where
// GoogleTest looks it up, so a mismatch reads as 64x48.
void PrintTo(const PictureSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }
}  // namespace fli2png

namespace tools_test {
namespace {

namespace fs = std::filesystem;
namespace fw = fli_writer;

// Colours as the PNG holds them, 0 to 255. The FLI palettes below use components of 0 to 63, and
// 63 comes out as 255: (63 x 255 + 31) / 63.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// Rows from the top without padding, three bytes a pixel. In a picture 64 wide, At(31, 47) starts
// at byte (47 x 64 + 31) x 3 = 9117. At does not check its range, so x and y must lie inside the
// picture.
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

// A PNG that cannot be read marks the test failed but does not end it: ASSERT macros need a
// function returning void. When the file cannot be opened as a PNG, the picture returned is 0x0
// with no bytes, so At must not be called on it.
RgbPicture ReadRgbPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbPicture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  // Set between begin and finish: libpng then converts to three bytes a pixel whatever the file
  // holds, and PNG_IMAGE_SIZE below counts by this format.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed end to end, which is the layout At reckons with.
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
  // One palette serves all four frames, so they differ by their pixels alone. Indices 0 and 7 are
  // both black, which gives frame 2 two indices but one colour.
  fw::Palette palette{};
  palette[7] = {0, 0, 0};
  palette[1] = {63, 0, 0};
  palette[2] = {0, 0, 63};
  const std::vector<fw::Picture> pictures = {fw::Picture(fw::kPixels, 0), Halves(320, 200, 0, 7),
                                             Halves(320, 200, 1, 2), Halves(320, 200, 2, 1)};
  // The file holds five records: the four frames and the ring frame that leads back to frame 1.
  return fw::EncodeFile(fw::EncodeAnimation(pictures, std::vector<fw::Palette>(4, palette), 2));
}

// GoogleTest makes a new fixture, and so a new folder, for each test. Within one test the default
// names anim.fli and still.png are reused by every run that names no other.
class Fli2PngStill : public ::testing::Test {
 protected:
  fs::path Write(const fw::Bytes& bytes, const std::string& name = "anim.fli") {
    const fs::path path = folder_.path() / name;
    fw::WriteFile(path, bytes);
    return path;
  }
  // Takes its arguments by value because the program's path is put in front of them.
  CommandResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), FLI2PNG_PATH);
    return RunCommand(arguments);
  }
  fs::path Out(const std::string& name = "still.png") const { return folder_.path() / name; }

  TempFolder folder_;
};

// The frames show 1, 1, 2 and 2 colours, so frame 3 wins over frame 4 by coming first. Each output
// column covers 320 / 64 = 5 source columns: column 31 takes 155 to 159 and column 32 takes 160 to
// 164, so neither mixes red with blue.
TEST_F(Fli2PngStill, ScaledToFitTheMostColourfulFrameAt4To3) {
  const fs::path file = Write(BlackThenHalves());
  const CommandResult run = Run({"--size", "64", file.string(), Out().string()});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const RgbPicture still = ReadRgbPng(Out());
  ASSERT_EQ(still.Size(), (fli2png::PictureSize{64, 48}));
  // Frame 3, the first of two with two colours: 160 source columns a side make exactly 32 of 64.
  EXPECT_EQ(still.At(0, 0), kRed);
  EXPECT_EQ(still.At(31, 47), kRed);
  EXPECT_EQ(still.At(32, 0), kBlue);
  EXPECT_EQ(still.At(63, 47), kBlue);
}

// Record 5 is the ring frame, which can be asked for like any other. The export of the whole file
// into "all" must come first, as it gives the pictures to compare with.
TEST_F(Fli2PngStill, AFrameAskedForIsThePictureFli2pngWritesForItsRecord) {
  const fs::path file = Write(BlackThenHalves());
  ASSERT_EQ(Run({file.string(), (folder_.path() / "all").string()}).exit_code, 0);
  for (const std::string frame : {"1", "2", "4", "5"}) {
    SCOPED_TRACE(frame);
    const CommandResult run = Run({"--frame", frame, file.string(), Out().string()});
    // Every pass writes the same still.png. Without this stop, a failed run would leave the
    // picture of the pass before to be compared.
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

// With every count equal at one colour, the first frame has to win. Side 8 gives 8x6, so (7, 5) is
// the last pixel.
TEST_F(Fli2PngStill, AnAnimationAllOfOneColourGivesItsFirstFrame) {
  fw::Palette palette{};
  palette[0] = {0, 63, 0};
  const std::vector<fw::Picture> pictures(2, fw::Picture(fw::kPixels, 0));
  const fs::path file = Write(fw::EncodeFile(fw::EncodeAnimation(pictures, {palette, palette}, 2)));
  ASSERT_EQ(Run({"--size", "8", file.string(), Out().string()}).exit_code, 0);
  const RgbPicture still = ReadRgbPng(Out());
  EXPECT_EQ(still.At(7, 5), (Rgb{0, 255, 0}));
}

// Bars of `count` indices from `first` on, each 8 pixels wide, on index 0.
fw::Picture Bars(int first, int count) {
  // Rows 50 to 149 hold the bars; index 0 stays above and below them, and to their right when
  // fewer than 40 fill the 320 columns. Index 0 thus adds a colour of its own unless the palette
  // gives it a bar's colour.
  fw::Picture picture(fw::kPixels, 0);
  for (int y = 50; y < 150; ++y) {
    for (int x = 0; x < count * 8 && x < 320; ++x) {
      picture[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(first + x / 8);
    }
  }
  return picture;
}

// What the preview shows is the frame with the most distinct colours, counted as the screen shows
// them (indices of one colour count once, a palette change counts), the first of equals.
TEST_F(Fli2PngStill, APreviewShowsTheFrameWithTheMostColours) {
  fw::Palette palette{};
  for (int i = 1; i < 256; ++i) {
    // Indices below 100 come in pairs of one colour; from 100 on each has its own.
    const int shade = i < 100 ? (i + 1) / 2 : i - 100;
    // Green is 63 for every index but 0, so no bar is black like the background. The cases draw
    // bars of index 100 and up from 100 to 149 only, where shade runs from 0 to 49 without
    // repeating; indices 1 to 40 give shades 1 to 20, each twice.
    const int blue = i < 100 ? 0 : i & 63;
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(shade & 63), 63,
                                       static_cast<uint8_t>(blue)};
  }
  // Every index from 100 on gets the colour of index 100, so Bars(100, 30) shows 2 colours with
  // this palette and 31 with the plain one.
  fw::Palette turned = palette;
  for (int i = 100; i < 256; ++i) turned[static_cast<size_t>(i)] = turned[100];
  // Here the background has the first bar's colour: Bars(100, 5) shows 5 colours, against 6 with
  // the plain palette.
  fw::Palette hidden = palette;
  hidden[0] = palette[100];
  fw::Picture plane(fw::kPixels, 0);
  plane[160 * 100] = 130;
  struct Case {
    const char* name;
    std::vector<fw::Picture> pictures;
    std::vector<fw::Palette> palettes;
    int expected;  // the frame shown
  };
  // Colours shown, background included: 1, 2, 31, 13 in the first case; 21, 31, 31, 30 in the
  // second; 2, 2, 31 in the third; 5, 6 in the last.
  const std::vector<Case> cases = {
      {"black, a plane of one pixel, then bars",
       {fw::Picture(fw::kPixels, 0), plane, Bars(100, 30), Bars(100, 12)},
       {palette, palette, palette, palette},
       3},
      {"40 indices of 20 colours lose to 30 of their own; the first of equals",
       {Bars(1, 40), Bars(100, 30), Bars(120, 30), Bars(100, 29)},
       {palette, palette, palette, palette},
       2},
      {"the pixels stay, the palette makes the difference",
       {Bars(100, 30), Bars(100, 30), Bars(100, 30)},
       {turned, turned, palette},
       3},
      {"a background of a bar's colour counts once",
       {Bars(100, 5), Bars(100, 5)},
       {hidden, palette},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write(fw::EncodeFile(fw::EncodeAnimation(c.pictures, c.palettes, 2)));
    ASSERT_EQ(Run({"--size", "80", file.string(), Out().string()}).exit_code, 0);
    // The preview does not say which frame it took, so it is compared byte for byte with the
    // expected frame asked for by number at the same size.
    const fs::path asked = Out("asked.png");
    ASSERT_EQ(
        Run({"--frame", std::to_string(c.expected), "--size", "80", file.string(), asked.string()})
            .exit_code,
        0);
    EXPECT_EQ(ReadRgbPng(Out()).rgb, ReadRgbPng(asked).rgb);
  }
}

// A file whose every frame read whole is of one colour, cut short after them, still gets a
// preview: of frame 1.
TEST_F(Fli2PngStill, APreviewOfAFileCutShortIsMadeOfTheFramesRead) {
  fw::Palette palette{};
  palette[0] = {0, 0, 63};
  palette[1] = {63, 63, 0};
  const fw::Animation animation = fw::EncodeAnimation(
      {fw::Picture(fw::kPixels, 0), fw::Picture(fw::kPixels, 0), Halves(320, 200, 0, 1)},
      {palette, palette, palette}, 2);
  const fw::Bytes whole = fw::EncodeFile(animation);
  // The file header takes 128 bytes, then come frames 1 and 2 whole. The 20 bytes more end past
  // frame 3's own 16-byte header, inside its data.
  const size_t inside_frame_3 = 128 + fw::EncodeFrame(animation.frames[0]).size() +
                                fw::EncodeFrame(animation.frames[1]).size() + 20;
  const fs::path cut =
      Write(fw::Bytes(whole.begin(), whole.begin() + static_cast<long>(inside_frame_3)), "cut.fli");
  const CommandResult run = Run({"--size", "16", cut.string(), Out().string()});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(ReadRgbPng(Out()).At(15, 11), (Rgb{0, 0, 255}));
}

// malev2.fli flies an airliner in over many frames of sky: the preview shows the airliner.
TEST_F(Fli2PngStill, ThePreviewOfARealFlyInShowsWhatFliesIn) {
  const fs::path file = fs::path(PELVANO_REAL_FLI_DIR) / "malev2.fli";
  if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
  ASSERT_EQ(Run({"--size", "256", file.string(), Out().string()}).exit_code, 0);
  const RgbPicture preview = ReadRgbPng(Out());
  // Each pixel is packed into one number, red highest. Sorting brings equal colours together,
  // which std::unique needs to count them.
  std::vector<uint32_t> colours;
  for (size_t at = 0; at + 2 < preview.rgb.size(); at += 3) {
    colours.push_back(uint32_t{preview.rgb[at]} << 16 | preview.rgb[at + 1] << 8 |
                      preview.rgb[at + 2]);
  }
  std::sort(colours.begin(), colours.end());
  const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
  EXPECT_GE(distinct, 100);
}

// FLC palette components run to 255 and are used as they are. 100x50 is no mode 13h picture, so
// its pixels count as square: 64 x 50 / 100 = 32 rows. Without --size the picture keeps its width
// of 100.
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

// For 320x200 the height is 3/4 of the width, so side 128 gives 96. Side 1 would give 0.75 of a
// row, and 4096x1 in 256 a sixteenth of one; both are held at 1.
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

// The three failures are a record number past the last, a file that ends before the frame asked
// for, and a file that does not exist.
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
    // Holds only while no run before it has written still.png, so the run that succeeds comes
    // after the loop.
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
    // If the entry cannot be read or has no Exec line, exec stays empty and the check below ends
    // the test.
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  }
  ASSERT_EQ(exec.rfind("fli2png ", 0), 0u) << exec;
  // The space in the name shows that the path arrives as one argument: the Exec line is split into
  // words first and %i is replaced afterwards.
  const fs::path file = Write(BlackThenHalves(), "my film.fli");
  std::vector<std::string> command = {FLI2PNG_PATH};
  // Skips the 8 characters of "fli2png ", as FLI2PNG_PATH already stands first in the command.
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
