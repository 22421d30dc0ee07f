// fli2gif as a program, its GIFs read back with giflib's own decoder (DGifSlurp): every frame,
// composited as a viewer does, shows the colours fli2png shows at that moment; the delays add up to
// the animation's length, none under 2 hundredths; the loop extension; a file cut short; and how it
// fails.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tool_runs.h"
#include "tools/fli2png/frame_render.h"
#include "tools/fli_writer/fli_writer.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;
namespace fw = fli_writer;

using RgbPicture = std::vector<std::array<uint8_t, 3>>;

// What a viewer shows after each frame, and the GIF's delays and loop extension.
struct ReadGif {
  // Screen size from the GIF's header; Slurp sizes its canvas by it and checks that each image
  // lies within it.
  int width = 0;
  int height = 0;
  // The whole canvas after each image, not the image alone, so a frame that stores just a changed
  // rectangle can still be compared with a full source picture.
  std::vector<RgbPicture> shown;
  std::vector<int> delays_cs;
  // One entry per image: true when the image brings its own colour map, false when it relies on
  // the screen's.
  std::vector<bool> local_palette;
  std::vector<bool> transparent;
  bool loops_forever = false;
};

// Decodes the GIF and plays it onto one canvas, copying the canvas after each image. Problems are
// recorded as test failures rather than thrown; a file that won't open gives an empty ReadGif,
// which ExpectPace then rejects because nothing was shown.
ReadGif Slurp(const fs::path& path) {
  ReadGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  // giflib keeps the extensions before an image with the image.
  if (gif->ImageCount > 0) {
    const SavedImage& first = gif->SavedImages[0];
    // The loop count is in the block after the one that holds the name, so blocks are looked at in
    // pairs and the search stops one short of the last.
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = first.ExtensionBlocks[e];
      const ExtensionBlock& count = first.ExtensionBlocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        // The data block is a 1-byte id and then the count as two bytes, low byte first. A count
        // of 0 means repeat without end, so a finite count leaves this false.
        out.loops_forever = count.ByteCount == 3 && count.Bytes[1] == 0 && count.Bytes[2] == 0;
      }
    }
  }
  // The canvas starts black and lives across all images: pixels that an image skips or doesn't
  // cover keep what earlier images drew.
  RgbPicture canvas(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    // Every image needs a graphics control block, since the delay and the transparent index are
    // read from it below.
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    // The loop below never clears or restores the canvas between images, which is right only for
    // this disposal mode.
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    // Guards the canvas writes below: an image that reaches past the right or bottom edge fails
    // the test and isn't drawn, instead of writing outside the vector.
    const bool on_screen = image.ImageDesc.Left + image.ImageDesc.Width <= out.width &&
                           image.ImageDesc.Top + image.ImageDesc.Height <= out.height;
    EXPECT_TRUE(on_screen) << "image " << i + 1 << " reaches past the screen of " << out.width
                           << " x " << out.height;
    for (int y = 0; on_screen && y < image.ImageDesc.Height; ++y) {
      for (int x = 0; x < image.ImageDesc.Width; ++x) {
        const int index = image.RasterBits[y * image.ImageDesc.Width + x];
        // Without transparency giflib gives NO_TRANSPARENT_COLOR, which is -1, so no index from 0
        // to 255 matches it and every pixel is drawn.
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        canvas[static_cast<size_t>((image.ImageDesc.Top + y) * out.width + image.ImageDesc.Left +
                                   x)] = {c.Red, c.Green, c.Blue};
      }
    }
    out.shown.push_back(canvas);
    out.delays_cs.push_back(control.DelayTime);
    out.local_palette.push_back(image.ImageDesc.ColorMap != nullptr);
    out.transparent.push_back(control.TransparentColor != NO_TRANSPARENT_COLOR);
  }
  DGifCloseFile(gif, &error);
  return out;
}

// The pictures fli2png shows, as colours, ring frame left out.
std::vector<RgbPicture> SourcePictures(const fs::path& file, uint32_t frames) {
  std::vector<RgbPicture> pictures;
  fli2png::RenderFrames(file.string(), [&](const fli2png::ShownFrame& frame) {
    // Records are numbered from 1, so the ring frame of an animation of 8 frames is record 9 and
    // is passed over here.
    if (frame.record_number > frames) return true;
    RgbPicture picture(frame.pixels.size());
    // Indices are turned into colours with the palette of that moment, so a frame that changes
    // just the palette gives a different picture, and the GIF may number its colours in its own
    // way.
    for (size_t p = 0; p < picture.size(); ++p) picture[p] = (*frame.colours)[frame.pixels[p]];
    pictures.push_back(std::move(picture));
    return true;
  });
  return pictures;
}

// A hundredth of a second is 70 ticks, and adding 35 rounds to the nearest: 300 ticks give 335 /
// 70 = 4, 100 ticks give 135 / 70 = 1.
int Centiseconds(uint64_t ticks_of_7000th) { return static_cast<int>((ticks_of_7000th + 35) / 70); }

// Each GIF frame ends when some source picture ends (rounded to hundredths) and shows that picture.
void ExpectPace(const ReadGif& gif, const std::vector<RgbPicture>& source, uint64_t frame_ticks) {
  ASSERT_FALSE(gif.shown.empty());
  // Time is summed over the delays and compared with rounded end times, so rounding errors can't
  // pile up. At 100 ticks a frame the pictures end at 1, 3, 4 and 6 cs; a GIF frame ending at 3 cs
  // must show picture 2.
  int end_cs = 0;
  // Never moves back. It stays put when one long picture is split over several GIF frames, and
  // jumps ahead when short pictures are merged.
  size_t k = 0;
  for (size_t j = 0; j < gif.shown.size(); ++j) {
    SCOPED_TRACE("GIF frame " + std::to_string(j + 1));
    EXPECT_GE(gif.delays_cs[j], 2);
    end_cs += gif.delays_cs[j];
    while (k + 1 < source.size() && Centiseconds((k + 1) * frame_ticks) < end_cs) ++k;
    // Pictures after k that look like it lengthen the frame; a later one is a picture shown early.
    EXPECT_TRUE(gif.shown[j] == source[k]) << "the GIF frame ending at " << end_cs
                                           << " cs is not the picture of animation frame " << k + 1;
  }
  // The total is rounded once, from the exact length: 5 frames of 100 ticks are 535 / 70 = 7 cs,
  // where rounding each frame first would give 5.
  EXPECT_EQ(end_cs, Centiseconds(source.size() * frame_ticks));
}

// A palette of 6-bit components, hence the masks and the shift by 2 (255 >> 2 is 63). `shift`
// turns the red component alone: Ramp(2) gives entry 0 red 2 and entry 63 red 1.
fw::Palette Ramp(int shift) {
  fw::Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>((i + shift) & 63),
                                       static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i >> 2)};
  }
  return palette;
}

// Bars that move, the palette turning on some frames and a frame where nothing changes.
fw::Animation MovingBars(uint16_t speed, int frames) {
  std::vector<fw::Picture> pictures;
  std::vector<fw::Palette> palettes;
  for (int k = 0; k < frames; ++k) {
    fw::Picture picture(fw::kPixels, 7);
    for (int y = 20 + k; y < 60 + k; ++y) {
      // 320 columns wrap past 255, so the bars use every index and any palette change shows in
      // them.
      for (int x = 0; x < 320; ++x)
        picture[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(x);
    }
    // Frame 4 repeats the pixels of frame 3. Animations of three frames or fewer never get here.
    pictures.push_back(k == 3 ? pictures.back() : picture);
    // Frames 3 and 7 get a turned palette, Ramp(2) and Ramp(6); the frames after them go back to
    // Ramp(0), the palette of frame 1.
    palettes.push_back(Ramp(k % 4 == 2 ? k : 0));
  }
  return fw::EncodeAnimation(pictures, palettes, speed);
}

class Fli2Gif : public ::testing::Test {
 protected:
  // folder_ is built before this body runs, so Gif() can already use it. The output folder has to
  // exist before a test puts an old GIF there.
  Fli2Gif() { fs::create_directories(Gif().parent_path()); }
  CommandResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{FLI2GIF_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command);
  }
  // Writing under the same name again replaces the file, so tests that loop over cases reuse one
  // path.
  fs::path Write(const fw::Bytes& bytes, const std::string& name) {
    const fs::path path = folder_.path() / name;
    fw::WriteFile(path, bytes);
    return path;
  }
  // In a folder of its own, so that a file left beside it shows.
  fs::path Gif() const { return folder_.path() / "out" / "out.gif"; }
  TempFolder folder_;
};

TEST_F(Fli2Gif, FramesColoursAndPaceOfFliAndFlcFiles) {
  struct Case {
    const char* name;
    fw::Bytes file;
    uint32_t frames;
    // This unit holds both formats' times exactly: an FLI jiffy of 1/70 s is 100 ticks and an FLC
    // millisecond is 7, so 15 ms are 105.
    uint64_t frame_ticks;  // 1/7000 s
    std::vector<std::string> options;
  };
  std::vector<fw::Picture> wide;
  std::vector<fw::Palette256> wide_palettes;
  for (int k = 0; k < 6; ++k) {
    fw::Picture picture(321 * 203, 9);
    // A one-pixel column that jumps 37 to the right each frame: x is 0, 37, 74 and so on to 185.
    for (int y = 0; y < 203; ++y) picture[static_cast<size_t>(y * 321 + (k * 37) % 321)] = 200;
    picture[320] = static_cast<uint8_t>(k);  // the last column of an odd width
    wide.push_back(picture);
    fw::Palette256 palette{};
    for (int i = 0; i < 256; ++i)
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 255,
                                         static_cast<uint8_t>(k * 40)};
    wide_palettes.push_back(palette);
  }
  const std::vector<Case> cases{
      {"FLI, 3 jiffies a frame", fw::EncodeFile(MovingBars(3, 8)), 8, 300, {}},
      {"FLI, 1 jiffy a frame: frames merged", fw::EncodeFile(MovingBars(1, 9)), 9, 100, {}},
      {"FLI at speed 0: one jiffy", fw::EncodeFile(MovingBars(0, 5)), 5, 100, {}},
      {"FLI of one frame", fw::EncodeFile(MovingBars(3, 1)), 1, 300, {}},
      {"FLI, --speed 7", fw::EncodeFile(MovingBars(1, 5)), 5, 700, {"--speed", "7"}},
      // 936 s a frame: longer than a GIF delay can say.
      {"FLI, --speed 65535", fw::EncodeFile(MovingBars(1, 5)), 5, 6553500, {"--speed", "65535"}},
      {"FLC 321 x 203, 15 ms a frame",
       fw::EncodeFlcFile(fw::EncodeFlcAnimation(wide, wide_palettes, 321, 203, 15)),
       6,
       105,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name has no extension, so it can't tell FLI from FLC.
    const fs::path file = Write(c.file, "anim");
    std::vector<std::string> arguments = c.options;
    arguments.push_back(file.string());
    arguments.push_back(Gif().string());
    const CommandResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    const ReadGif gif = Slurp(Gif());
    const std::vector<RgbPicture> source = SourcePictures(file, c.frames);
    // Makes sure that the ring frame was left out and no frame is missing before the pictures
    // serve as the reference.
    ASSERT_EQ(source.size(), c.frames);
    EXPECT_EQ(gif.width * gif.height, static_cast<int>(source[0].size()));
    EXPECT_TRUE(gif.loops_forever);
    // The first image has to use the screen's colour map.
    EXPECT_FALSE(gif.local_palette[0]);
    ExpectPace(gif, source, c.frame_ticks);
  }
}

TEST_F(Fli2Gif, OnceLeavesOutTheLoopAndAPaletteChangeHasALocalPalette) {
  const fs::path file = Write(fw::EncodeFile(MovingBars(5, 4)), "bars.fli");
  ASSERT_EQ(Run({"--once", file.string(), Gif().string()}).exit_code, 0);
  const ReadGif gif = Slurp(Gif());
  EXPECT_FALSE(gif.loops_forever);
  // Frame 3 alone has a turned palette; frame 4 is back at that of frame 1, which the global map
  // already holds. At 5 jiffies a frame lasts 7 cs, so no frames are merged and there is one entry
  // for each.
  EXPECT_EQ(gif.local_palette, (std::vector<bool>{false, false, true, false}));
}

TEST_F(Fli2Gif, TransparencyWhereItMakesTheFrameSmaller) {
  // Noise, then two pixels at opposite corners changed (a rectangle of the whole picture, nearly
  // all of it kept: transparent is far smaller), then every pixel changed (nothing to keep).
  fw::Picture noise(fw::kPixels);
  // A fixed seed and 32-bit wrapping arithmetic give the same noise on every run. The top byte is
  // taken because the low bits of such a generator repeat quickly.
  uint32_t state = 5;
  for (uint8_t& p : noise) {
    state = state * 1103515245 + 12345;
    // Noise stays within 0 to 199, so the corner values 250 and 251 are sure to be changes.
    p = static_cast<uint8_t>((state >> 24) % 200);
  }
  fw::Picture corners = noise;
  corners.front() = 250;
  corners.back() = 251;
  fw::Picture inverted = noise;
  // 255 is odd, so 255 - p never equals p and no pixel keeps its noise value.
  for (uint8_t& p : inverted) p = static_cast<uint8_t>(255 - p);
  const fs::path file = Write(fw::EncodeFile(fw::EncodeAnimation({noise, corners, inverted},
                                                                 {Ramp(0), Ramp(0), Ramp(0)}, 5)),
                              "noise.fli");
  ASSERT_EQ(Run({file.string(), Gif().string()}).exit_code, 0);
  const ReadGif gif = Slurp(Gif());
  EXPECT_EQ(gif.transparent, (std::vector<bool>{false, true, false}));
  ExpectPace(gif, SourcePictures(file, 3), 500);
}

// Where the record of frame `frame` (1 for the first) starts in an FLI file.
size_t RecordStart(const fw::Bytes& file, int frame) {
  // The first record follows the 128-byte header, and each record starts with its own size as four
  // bytes, low byte first; adding the sizes walks from record to record. Nothing is checked
  // against the end of the file, so the records before `frame` must be whole.
  size_t at = 128;
  for (int k = 1; k < frame; ++k) {
    at += file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<size_t>(file[at + 3]) << 24;
  }
  return at;
}

TEST_F(Fli2Gif, AFileThatEndsInsideItsRingFrameMakesTheWholeGif) {
  const fw::Bytes whole = fw::EncodeFile(MovingBars(3, 5));
  ASSERT_EQ(Run({Write(whole, "whole.fli").string(), Gif().string()}).exit_code, 0);
  // Read now, because the next run writes to the same path.
  const ReadGif from_whole = Slurp(Gif());
  // With 5 frames, record 6 is the ring frame; the cut falls 20 bytes into it.
  const fw::Bytes cut(whole.begin(), whole.begin() + static_cast<long>(RecordStart(whole, 6) + 20));
  const CommandResult run = Run({Write(cut, "cut.fli").string(), Gif().string()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  const ReadGif from_cut = Slurp(Gif());
  EXPECT_EQ(from_cut.shown, from_whole.shown);
  EXPECT_EQ(from_cut.delays_cs, from_whole.delays_cs);
}

// The GIF of the frames read whole, each at its own pace and looping, then the message fli2png
// gives for the same file, and exit 1.
TEST_F(Fli2Gif, AFileThatEndsInsideAFrameMakesTheGifOfTheFramesBefore) {
  struct Case {
    const char* name;
    fw::Bytes whole;
    int cut_in;  // the frame the file ends inside
    // Frames in the whole file, not in the cut one; it keeps the ring frame out of SourcePictures.
    uint32_t frames;
    uint64_t frame_ticks;
  };
  std::vector<fw::Picture> pictures;
  std::vector<fw::Palette256> palettes;
  for (int k = 0; k < 5; ++k) {
    fw::Picture picture(64 * 48, 3);
    // Fills row 9 * k, so the line moves from row 0 to row 36 within the 48 rows.
    for (int x = 0; x < 64; ++x) picture[static_cast<size_t>(k * 9 * 64 + x)] = 90;
    pictures.push_back(picture);
    fw::Palette256 palette{};
    for (int i = 0; i < 256; ++i)
      palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(k * 50), 0};
    palettes.push_back(palette);
  }
  const std::vector<Case> cases{
      {"FLI inside frame 4", fw::EncodeFile(MovingBars(3, 5)), 4, 5, 300},
      {"FLI inside frame 2: one frame", fw::EncodeFile(MovingBars(3, 5)), 2, 5, 300},
      {"FLC inside frame 3",
       fw::EncodeFlcFile(fw::EncodeFlcAnimation(pictures, palettes, 64, 48, 40)), 3, 5, 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path whole = Write(c.whole, "whole");
    const fs::path cut =
        Write(fw::Bytes(c.whole.begin(), c.whole.begin() +
                                             static_cast<long>(RecordStart(c.whole, c.cut_in) + 20)),
              "cut");
    const CommandResult run = Run({cut.string(), Gif().string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error,
              "fli2gif: " + cut.string() + ": the file ends inside frame " +
                  std::to_string(c.cut_in) + "\n");
    const CommandResult png = RunCommand({FLI2PNG_PATH, cut.string(), "-"});
    // substr(7) drops the name "fli2gif", leaving the text from the colon on, so the two messages
    // must match in all but the program's name.
    EXPECT_EQ("fli2png" + run.standard_error.substr(7), png.standard_error);

    std::vector<RgbPicture> source = SourcePictures(whole, c.frames);
    // A file that ends inside frame 4 has 3 whole frames. The reference comes from the uncut file,
    // and the check below shows that reading the cut one gives the same pictures.
    source.resize(static_cast<size_t>(c.cut_in - 1));
    ASSERT_EQ(SourcePictures(cut, c.frames), source);
    const ReadGif gif = Slurp(Gif());
    EXPECT_TRUE(gif.loops_forever);
    // The last whole frame keeps its full time too: cut inside frame 2, the GIF is one picture of
    // 300 ticks, 4 cs.
    ExpectPace(gif, source, c.frame_ticks);
  }
}

TEST_F(Fli2Gif, FailuresLeaveNoGifBehind) {
  fw::Bytes cut_bytes = fw::EncodeFile(MovingBars(3, 5));
  // RecordStart is worked out before the resize, giving 128, so 148 bytes are left.
  cut_bytes.resize(RecordStart(cut_bytes, 1) + 20);  // inside frame 1: no picture to write
  fw::Animation not_ours = MovingBars(3, 2);
  not_ours.header.magic = 0x1234;
  struct Failing {
    const char* name;
    fs::path file;
    int exit_code;
  };
  const std::vector<Failing> failing{
      {"missing", folder_.path() / "missing.fli", 1},
      {"a folder", folder_.path(), 1},
      {"neither FLI nor FLC", Write(fw::EncodeFile(not_ours), "other.fli"), 1},
      {"ends inside frame 1", Write(cut_bytes, "cut.fli"), 1},
  };
  for (const Failing& f : failing) {
    SCOPED_TRACE(f.name);
    // Put back before each case. Three bytes are no GIF, so the size check below notices if a
    // failed run wrote over the file.
    fw::WriteFile(Gif(), {'o', 'l', 'd'});
    const CommandResult run = Run({f.file.string(), Gif().string()});
    EXPECT_EQ(run.exit_code, f.exit_code);
    EXPECT_NE(run.standard_error.find(f.file.string()), std::string::npos) << run.standard_error;
    // The GIF that was there is untouched, and no temporary file is left beside it.
    EXPECT_EQ(fs::file_size(Gif()), 3u);
    // The inputs lie in the folder above, so out.gif is the one entry expected here.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Gif().parent_path())) ++files;
    EXPECT_EQ(files, 1u);
  }
}

TEST_F(Fli2Gif, CommandLine) {
  const CommandResult help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.standard_output.find("Usage: fli2gif"), std::string::npos);
  const CommandResult version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.standard_output, "fli2gif 1.20\n");
  // Too few and too many operands, a speed that is no number, one just above the 65535 accepted
  // elsewhere, and an unknown option. These exit with 2, apart from the 1 for files that can't be
  // converted.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{},
                                                {"one.fli"},
                                                {"a", "b", "c"},
                                                {"--speed", "x", "a", "b"},
                                                {"--speed", "65536", "a", "b"},
                                                {"--loud", "a", "b"}}) {
    const CommandResult run = Run(wrong);
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(wrong);
    EXPECT_NE(run.standard_error.find("Try 'fli2gif --help'"), std::string::npos);
    EXPECT_EQ(run.standard_output, "");
  }
}

}  // namespace
}  // namespace tools_test
